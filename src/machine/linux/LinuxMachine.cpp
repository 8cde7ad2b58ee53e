/*
 * Wires the host parts into one machine. The file-backed registry and the notifications are built
 * first, then the device table on the notifications, and storage and HID on the table. Callbacks
 * link a removed disk's letter to storage and the present HID nodes to the notifications, and
 * watching starts only after both are set. install makes a fresh machine the current one.
 */
#include "machine/linux/LinuxMachine.h"

#include <unistd.h>

#include "machine/linux/DeviceTable.h"
#include "machine/linux/FileRegistry.h"
#include "machine/linux/LinuxHid.h"
#include "machine/linux/LinuxNotifications.h"
#include "machine/linux/LinuxStorage.h"
#include "os/Process.h"
#include "os/UserFolders.h"

namespace machine::linuxhost {

LinuxMachine::LinuxMachine()
    : registry_(std::make_unique<FileRegistry>(os::userStateFolder() / "zuzu-doduzir" / "keys",
                                               ::geteuid() == 0)),
      notifications_(std::make_unique<LinuxNotifications>()) {
    devices_ = std::make_unique<DeviceTable>(*notifications_);
    storage_ = std::make_unique<LinuxStorage>(*devices_);
    hid_ = std::make_unique<LinuxHid>(*devices_);
    devices_->setDiskGone([this](char letter) { storage_->forgetDrive(letter); });
    notifications_->setPresentInterfaces([this] { return devices_->hidNodes(); });
    devices_->startWatching();
}

LinuxMachine::~LinuxMachine() { devices_->stopWatching(); }

std::shared_ptr<LinuxMachine> LinuxMachine::install() {
    auto machine = std::make_shared<LinuxMachine>();
    setCurrent(machine);
    return machine;
}

// Reports NT 5.1 build 2600 with Service Pack 3, the same values the registry is seeded with;
// servicePackMajor is filled only for the extended record.
bool LinuxMachine::getVersionEx(VersionRecord record, OsVersionInfo& out) {
    out = {};
    out.platformId = kPlatformNT;
    out.major = 5;
    out.minor = 1;
    out.build = 2600;
    out.csdVersion = "Service Pack 3";
    if (record == VersionRecord::Extended) out.servicePackMajor = 3;
    return true;
}

Registry& LinuxMachine::registry() { return *registry_; }
Storage& LinuxMachine::storage() { return *storage_; }
Hid& LinuxMachine::hid() { return *hid_; }
DeviceNotifications& LinuxMachine::deviceNotifications() { return *notifications_; }

std::string LinuxMachine::commandLine() {
    // The program's own host path, turned into its drive path and quoted, with nothing after it.
    return "\"" + storage_->drivePathOf(os::programPath()) + "\"";
}

}  // namespace machine::linuxhost
