#pragma once
// The USB disks and HID interfaces of the real machine as the platform presents them: each USB
// disk at its drive letter (DriveLetters.h), each HID interface at its node's path, and their
// comings and goings as device notifications (volume messages with the drive's bit, interface
// messages with the path), in the order a plug-in produces them: volume, then interface.
// Safe to use from several threads; the monitor's thread refreshes it.
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "machine/linux/DriveLetters.h"
#include "machine/linux/HotplugMonitor.h"
#include "machine/linux/LinuxNotifications.h"
#include "machine/linux/UsbDevices.h"

namespace machine::linuxhost {

class DeviceTable {
public:
    // Reads what is there now.
    explicit DeviceTable(LinuxNotifications& notifications);
    ~DeviceTable();

    // Hot-plug events refresh the table from now on (HotplugMonitor.h); false when no event
    // source could be opened.
    bool startWatching();
    void stopWatching();

    // Reads the devices again and tells the windows what changed.
    void refresh();
    // Called (outside the table's lock) after a disk went away: its letter.
    void setDiskGone(std::function<void(char)> gone);

    uint32_t driveMask() const;
    std::optional<UsbDisk> diskAt(char letter) const;
    // The drive of a disk or partition by device number; none when it is no USB disk's.
    std::optional<char> letterOfDevice(uint32_t major, uint32_t minor) const;
    bool hasHid(const std::string& node) const;
    // The HID interfaces' nodes, as their paths.
    std::vector<std::string> hidNodes() const;

private:
    mutable std::mutex mutex_;
    LinuxNotifications& notifications_;
    DriveLetters letters_;
    UsbSnapshot snapshot_;
    std::function<void(char)> gone_;
    std::unique_ptr<HotplugMonitor> monitor_;
};

}  // namespace machine::linuxhost
