/*
 * Builds the simulated PC from its description and answers version and command-line queries. The
 * constructor layers the registry: first the family contents, then the board, then the storage
 * stack (which is handed the registry), then the description's own entries. Only after all that
 * does it make HKEY_LOCAL_MACHINE read-only. The mutex guards the version faults and the command
 * line, which tests may change while the machine runs.
 */
#include "machine/sim/SimMachine.h"

#include "machine/RegistryAccess.h"
#include "machine/sim/FamilyRegistry.h"
#include "machine/sim/storage/SimStorageStack.h"

namespace machine::sim {

SimMachine::SimMachine(MachineDescription description)
    : description_(std::move(description)),
      faults_(description_.versionFaults),
      commandLine_(description_.commandLine) {
    seedFamilyRegistry(registry_, familyInfo(description_.family));
    if (description_.board)
        seedHostBoard(registry_, familyInfo(description_.family), *description_.board);
    storage_ = std::make_unique<SimStorageStack>(description_.family, registry_, description_.storage);
    storage_->installFiles(files_);
    for (const auto& entry : description_.registry) {
        if (entry.value)
            writeRegistryValue(registry_, entry.root, entry.path, entry.name, *entry.value);
        else
            createRegistryKey(registry_, entry.root, entry.path);
    }
    // Set last, so that all the seeding above reaches HKEY_LOCAL_MACHINE first.
    registry_.setReadOnly(kHKeyLocalMachine, description_.localMachineReadOnly);
}

SimMachine::~SimMachine() = default;

std::shared_ptr<SimMachine> SimMachine::install(MachineDescription description) {
    auto machine = std::make_shared<SimMachine>(std::move(description));
    setCurrent(machine);
    return machine;
}

bool SimMachine::getVersionEx(VersionRecord record, OsVersionInfo& out) {
    const FamilyInfo& family = familyInfo(description_.family);
    {
        std::lock_guard lock(mutex_);
        // Faults are read under the lock because setVersionFaults may replace them from another
        // thread. The extended query also fails for each family whose row lacks the extended
        // record, such as 98 or NT 3.51.
        if (record == VersionRecord::Extended && (faults_.extendedFails || !family.extendedRecord))
            return false;
        if (record == VersionRecord::Basic && faults_.basicFails) return false;
    }
    // A description's own record replaces the family's record whole, service-pack text included.
    out = description_.version.value_or(family.version);
    if (record == VersionRecord::Basic) {
        // The basic record has no service-pack numbers.
        out.servicePackMajor = 0;
        out.servicePackMinor = 0;
    }
    if (out.csdVersion.size() > 127) out.csdVersion.resize(127);  // the record's field is 128 bytes
    return true;
}

Registry& SimMachine::registry() { return registry_; }

Hid& SimMachine::hid() { return hidBus_; }

DeviceNotifications& SimMachine::deviceNotifications() { return notificationHub_; }

std::string SimMachine::commandLine() {
    std::lock_guard lock(mutex_);
    return commandLine_;
}

void SimMachine::setCommandLine(std::string text) {
    std::lock_guard lock(mutex_);
    commandLine_ = std::move(text);
}

void SimMachine::setVersionFaults(VersionFaults faults) {
    std::lock_guard lock(mutex_);
    faults_ = faults;
}

}  // namespace machine::sim
