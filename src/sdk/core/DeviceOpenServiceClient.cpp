/*
 * Opens a device path through the machine's device-open service, first making sure COM is
 * initialised on the calling thread. The answer is the opened handle as a machine handle, or
 * kInvalidHandle.
 */
#include "sdk/core/DeviceOpenServiceClient.h"

#include <mutex>
#include <set>
#include <thread>

#include "machine/Machine.h"
#include "os/Process.h"
#include "sdk/support/Singleton.h"

namespace sdk {

namespace {

// The threads on which COM has been initialised.
class ComThreads {
public:
    void initialiseOnce(machine::Machine& machine) {
        std::lock_guard lock(mutex_);
        // insert succeeds only for a thread id not seen yet, so initializeCom runs once per
        // thread, while the lock is held.
        if (threads_.insert(std::this_thread::get_id()).second) machine.initializeCom();
    }

private:
    std::mutex mutex_;
    std::set<std::thread::id> threads_;
};

}  // namespace

machine::Handle OpenThroughDeviceOpenService(machine::Machine& machine, const std::string& path) {
    Singleton<ComThreads>::Instance().initialiseOnce(machine);
    const auto service = machine.createDeviceOpenService();
    if (!service) return machine::kInvalidHandle;
    // Each char is widened to one UTF-16 unit as it stands, without decoding.
    const std::u16string wide(path.begin(), path.end());
    uint32_t handle = 0xFFFFFFFFu;
    const uint32_t processId = os::processId();
    // The handle starts at all ones, so both a nonzero answer and a handle the service left
    // untouched count as failure.
    if (service->OpenDevice(wide, &handle, &processId) != 0 || handle == 0xFFFFFFFFu)
        return machine::kInvalidHandle;
    return static_cast<machine::Handle>(handle);
}

machine::Handle OpenThroughDeviceOpenService(const std::string& path) {
    return OpenThroughDeviceOpenService(*machine::currentShared(), path);
}

}  // namespace sdk
