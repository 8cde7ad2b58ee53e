#pragma once
// The USB disks and HID interfaces present now, read with libudev from sysfs (which needs no
// udev daemon). A disk counts once its SCSI generic node is there too, since the key's commands
// go through it; disks on other buses are not listed at all.
#include <cstdint>
#include <string>
#include <vector>

namespace machine::linuxhost {

struct UsbDisk {
    std::string name;        // "sdb"
    std::string node;        // "/dev/sdb"
    std::string sgNode;      // "/dev/sg1"
    uint32_t major = 0;
    uint32_t minor = 0;
    uint64_t sectors = 0;    // 512-byte sectors
    std::vector<std::string> partitions;  // "/dev/sdb1" ..., in number order
    std::vector<std::pair<uint32_t, uint32_t>> partitionNumbers;  // their device numbers
    uint16_t vendorId = 0;
    uint16_t productId = 0;
    std::string serial;
    bool operator==(const UsbDisk&) const = default;
};

struct UsbHid {
    std::string node;  // "/dev/hidraw0": the interface path the SDK sees
    std::string syspath;
    bool operator==(const UsbHid&) const = default;
};

struct UsbSnapshot {
    std::vector<UsbDisk> disks;  // in device-number order
    std::vector<UsbHid> hids;
};

UsbSnapshot readUsbDevices();

}  // namespace machine::linuxhost
