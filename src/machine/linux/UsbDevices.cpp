/*
 * Takes a snapshot, through libudev, of the USB disks and HID raw nodes present now. Every block
 * device of type disk is tried in turn. A disk is kept only when it has a device node, a USB
 * device above it and a SCSI generic node beside it; it then gets its device number, size
 * attribute, partitions and the USB device's identifiers. Disks are sorted by device number and
 * HID nodes by node path, so two snapshots of the same devices list them alike. A failed udev
 * context yields an empty snapshot.
 */
#include "machine/linux/UsbDevices.h"

#include <libudev.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>

namespace machine::linuxhost {

namespace {

using Udev = std::unique_ptr<udev, decltype(&udev_unref)>;
using Enumerate = std::unique_ptr<udev_enumerate, decltype(&udev_enumerate_unref)>;
using Device = std::unique_ptr<udev_device, decltype(&udev_device_unref)>;

// A null from libudev becomes an empty string, so std::string is never built from a null pointer.
std::string text(const char* value) { return value == nullptr ? std::string() : value; }

// Parses a hexadecimal attribute, so 1a2b gives 0x1A2B. A missing or unparsable attribute makes
// stoul throw and gives 0.
uint16_t hexAttribute(udev_device* device, const char* name) {
    try {
        return static_cast<uint16_t>(
            std::stoul(text(udev_device_get_sysattr_value(device, name)), nullptr, 16));
    } catch (...) {
        return 0;
    }
}

// The syspaths of a subsystem's devices (of one devtype when given).
std::vector<std::string> syspaths(udev* u, const char* subsystem, const char* devtype = nullptr) {
    // A failed enumeration yields no paths rather than an error.
    Enumerate e(udev_enumerate_new(u), &udev_enumerate_unref);
    std::vector<std::string> out;
    if (!e) return out;
    udev_enumerate_add_match_subsystem(e.get(), subsystem);
    if (devtype != nullptr) udev_enumerate_add_match_property(e.get(), "DEVTYPE", devtype);
    udev_enumerate_scan_devices(e.get());
    for (udev_list_entry* entry = udev_enumerate_get_list_entry(e.get()); entry != nullptr;
         entry = udev_list_entry_get_next(entry))
        out.emplace_back(udev_list_entry_get_name(entry));
    return out;
}

// The SCSI generic node beside a disk: .../H:C:T:L/scsi_generic/sgN.
std::string sgNodeOf(udev_device* disk) {
    // The parent belongs to disk and must not be released here; it lives as long as disk does.
    udev_device* scsi = udev_device_get_parent_with_subsystem_devtype(disk, "scsi", "scsi_device");
    if (scsi == nullptr) return {};
    std::error_code ec;
    const std::filesystem::path folder =
        std::filesystem::path(udev_device_get_syspath(scsi)) / "scsi_generic";
    // Only the first entry is taken. A missing or unreadable folder sets ec and leaves the loop
    // empty, which gives an empty string.
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
        return "/dev/" + entry.path().filename().string();
    return {};
}

std::vector<std::pair<std::string, std::pair<uint32_t, uint32_t>>> partitionsOf(
    udev* u, udev_device* disk) {
    Enumerate e(udev_enumerate_new(u), &udev_enumerate_unref);
    std::vector<std::pair<std::string, std::pair<uint32_t, uint32_t>>> out;
    if (!e) return out;
    udev_enumerate_add_match_parent(e.get(), disk);
    udev_enumerate_add_match_subsystem(e.get(), "block");
    udev_enumerate_add_match_property(e.get(), "DEVTYPE", "partition");
    udev_enumerate_scan_devices(e.get());
    for (udev_list_entry* entry = udev_enumerate_get_list_entry(e.get()); entry != nullptr;
         entry = udev_list_entry_get_next(entry)) {
        Device part(udev_device_new_from_syspath(u, udev_list_entry_get_name(entry)),
                    &udev_device_unref);
        // Partitions without a device node are skipped.
        if (!part || udev_device_get_devnode(part.get()) == nullptr) continue;
        const dev_t number = udev_device_get_devnum(part.get());
        out.push_back({udev_device_get_devnode(part.get()), {major(number), minor(number)}});
    }
    // Sorting by (major, minor) makes the node and number lists built from this follow
    // device-number order, not enumeration order.
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    return out;
}

std::optional<UsbDisk> diskOf(udev* u, const std::string& syspath) {
    Device disk(udev_device_new_from_syspath(u, syspath.c_str()), &udev_device_unref);
    if (!disk || udev_device_get_devnode(disk.get()) == nullptr) return std::nullopt;
    // The same parent rule holds here: usb stays valid while disk does, which covers its use at
    // the end.
    udev_device* usb = udev_device_get_parent_with_subsystem_devtype(disk.get(), "usb", "usb_device");
    if (usb == nullptr) return std::nullopt;  // not on the USB bus
    UsbDisk d;
    d.name = text(udev_device_get_sysname(disk.get()));
    d.node = udev_device_get_devnode(disk.get());
    d.sgNode = sgNodeOf(disk.get());
    // A disk without a SCSI generic node is dropped entirely.
    if (d.sgNode.empty()) return std::nullopt;
    const dev_t number = udev_device_get_devnum(disk.get());
    d.major = major(number);
    d.minor = minor(number);
    try {
        // The size attribute, or 0 when it is missing or not a number.
        d.sectors = std::stoull(text(udev_device_get_sysattr_value(disk.get(), "size")));
    } catch (...) {
        d.sectors = 0;
    }
    // partitions and partitionNumbers are filled in step, so equal indices describe the same
    // partition.
    for (auto& [node, numbers] : partitionsOf(u, disk.get())) {
        d.partitions.push_back(node);
        d.partitionNumbers.push_back(numbers);
    }
    d.vendorId = hexAttribute(usb, "idVendor");
    d.productId = hexAttribute(usb, "idProduct");
    d.serial = text(udev_device_get_sysattr_value(usb, "serial"));
    return d;
}

}  // namespace

UsbSnapshot readUsbDevices() {
    UsbSnapshot snapshot;
    Udev u(udev_new(), &udev_unref);
    if (!u) return snapshot;
    for (const std::string& path : syspaths(u.get(), "block", "disk"))
        if (auto disk = diskOf(u.get(), path)) snapshot.disks.push_back(std::move(*disk));
    std::sort(snapshot.disks.begin(), snapshot.disks.end(), [](const auto& a, const auto& b) {
        return std::pair(a.major, a.minor) < std::pair(b.major, b.minor);
    });
    for (const std::string& path : syspaths(u.get(), "hidraw")) {
        Device hid(udev_device_new_from_syspath(u.get(), path.c_str()), &udev_device_unref);
        if (!hid || udev_device_get_devnode(hid.get()) == nullptr) continue;
        // Only hidraw nodes under a USB interface are kept.
        if (udev_device_get_parent_with_subsystem_devtype(hid.get(), "usb", "usb_interface") == nullptr)
            continue;
        snapshot.hids.push_back({udev_device_get_devnode(hid.get()), path});
    }
    std::sort(snapshot.hids.begin(), snapshot.hids.end(),
              [](const auto& a, const auto& b) { return a.node < b.node; });
    return snapshot;
}

}  // namespace machine::linuxhost
