/*
 * Holds the process-wide current Machine behind a mutex and hands out shared pointers, so a
 * machine stays alive while callers hold it even after it is replaced. Until a machine is set, or
 * after null is set, an EmptyMachine answers.
 */
#include "machine/Machine.h"

#include <mutex>

#include "machine/MemoryRegistry.h"

namespace machine {

namespace {

// Stands in until a machine is set: it knows nothing and changes nothing.
class EmptyMachine : public Machine {
public:
    // All three registry roots are read-only, so writes through the empty machine change nothing.
    EmptyMachine() {
        for (RegKey root : {kHKeyCurrentUser, kHKeyLocalMachine, kHKeyDynData})
            registry_.setReadOnly(root, true);
    }
    bool getVersionEx(VersionRecord, OsVersionInfo&) override { return false; }
    Registry& registry() override { return registry_; }

private:
    MemoryRegistry registry_;
};

std::mutex& machineMutex() {
    static std::mutex mutex;
    return mutex;
}

std::shared_ptr<Machine>& slot() {
    static std::shared_ptr<Machine> machine;
    return machine;
}

}  // namespace

std::shared_ptr<Machine> currentShared() {
    std::lock_guard lock(machineMutex());
    auto& machine = slot();
    // Created lazily under the lock, so concurrent first callers share one instance.
    if (!machine) machine = std::make_shared<EmptyMachine>();
    return machine;
}

Machine& current() { return *currentShared(); }

void setCurrent(std::shared_ptr<Machine> machine) {
    // Declared before the lock so it is destroyed after the lock is released. This lets the old
    // machine's destructor call currentShared without blocking on the mutex.
    std::shared_ptr<Machine> previous;  // destroyed outside the lock
    std::lock_guard lock(machineMutex());
    previous = std::move(slot());
    slot() = std::move(machine);
}

}  // namespace machine
