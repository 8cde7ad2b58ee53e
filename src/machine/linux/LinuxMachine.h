#pragma once
// The real Linux machine under the program. The program sees an NT-family system (5.1, Service
// Pack 3), so the SDK takes its pass-through paths: USB disks at drive letters from E: on, SCSI
// pass-through over SG_IO, HID interfaces over hidraw, device notifications from udev or the
// kernel's uevents, a registry kept in the user's state folder.
#include <memory>

#include "machine/Machine.h"

namespace machine::linuxhost {

class DeviceTable;
class FileRegistry;
class LinuxHid;
class LinuxNotifications;
class LinuxStorage;

class LinuxMachine : public Machine {
public:
    LinuxMachine();
    ~LinuxMachine() override;

    // Builds the machine and makes it the current one of the process.
    static std::shared_ptr<LinuxMachine> install();

    bool getVersionEx(VersionRecord record, OsVersionInfo& out) override;
    Registry& registry() override;
    Storage& storage() override;
    Hid& hid() override;
    DeviceNotifications& deviceNotifications() override;
    // The program's path as a drive path: on a key's drive when started from the key.
    std::string commandLine() override;

    DeviceTable& devices() { return *devices_; }
    LinuxStorage& linuxStorage() { return *storage_; }

private:
    std::unique_ptr<FileRegistry> registry_;
    std::unique_ptr<LinuxNotifications> notifications_;
    std::unique_ptr<DeviceTable> devices_;
    std::unique_ptr<LinuxStorage> storage_;
    std::unique_ptr<LinuxHid> hid_;
};

}  // namespace machine::linuxhost
