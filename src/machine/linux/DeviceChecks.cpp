/*
 * Produces texts for the user before a format: an empty string means no objection. refuseDevice
 * resolves the node, finds its disk among the table's drive letters, and refuses a disk that
 * carries a system mount or swap. accessProblem and datakiteAccessProblem test this process's
 * read-write access to the device nodes. Datakites are recognised by USB vendor id alone, scanning
 * letters E to Z.
 */
#include "machine/linux/DeviceChecks.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "machine/linux/DiskLock.h"
#include "machine/linux/MountTable.h"

namespace machine::linuxhost {

namespace {

constexpr uint16_t kDatakiteVendorId = 0x3A1D;

constexpr const char* kSystemMounts[] = {"/", "/boot", "/boot/efi", "/efi", "/usr", "/var",
                                         "/home", "/opt", "/srv", "/nix"};

// The first column of /proc/swaps is the swap device's path; it counts whether it is the whole
// disk or one of its partitions. If the file cannot be opened, getline fails and the answer is
// false.
bool swapOn(const UsbDisk& disk) {
    std::ifstream swaps("/proc/swaps");
    std::string line;
    std::getline(swaps, line);  // the heading
    while (std::getline(swaps, line)) {
        const std::string device = line.substr(0, line.find(' '));
        if (device == disk.node) return true;
        for (const std::string& partition : disk.partitions)
            if (device == partition) return true;
    }
    return false;
}

}  // namespace

std::string systemMountOn(const UsbDisk& disk) {
    // onDisk compares device numbers, so a mount through any partition of the disk counts.
    for (const Mount& m : currentMounts()) {
        if (!onDisk(m, disk)) continue;
        // The compare is on the exact path, so a mount at "/home/user" is not treated as a system
        // mount.
        for (const char* system : kSystemMounts)
            if (m.mountPoint == system)
                return disk.node + " holds the system's " + m.mountPoint +
                       " file system: it is never formatted";
    }
    if (swapOn(disk)) return disk.node + " holds the system's swap space: it is never formatted";
    return {};
}

std::string refuseDevice(const DeviceTable& devices, const std::string& node, char& letter) {
    std::error_code ec;
    // canonical follows links, so a by-id path matches the table's node. A node that does not
    // exist fails here.
    const std::filesystem::path real = std::filesystem::canonical(node, ec);
    if (ec) return node + ": no such device";
    // letter is written only when the device is accepted.
    for (char c = 'A'; c <= 'Z'; ++c) {
        const auto disk = devices.diskAt(c);
        if (!disk || disk->node != real.string()) continue;
        const std::string system = systemMountOn(*disk);
        if (!system.empty()) return system;
        letter = c;
        return {};
    }
    return node + " is not a whole disk on the USB bus: only a Datakite is formatted";
}

std::string accessProblem(const UsbDisk& disk) {
    // The generic SCSI node is tried first, then the block node; the first one lacking access is
    // named in the text.
    for (const std::string& node : {disk.sgNode, disk.node}) {
        if (::access(node.c_str(), R_OK | W_OK) != 0)
            return "this user may not use " + node +
                   ". Install the Datakite's udev rule (70-datakite.rules) into /etc/udev/rules.d/, "
                   "run 'udevadm control --reload && udevadm trigger', plug the key in again, "
                   "or run as root.";
    }
    return {};
}

std::string datakiteAccessProblem(const DeviceTable& devices) {
    // Letters A to D are not scanned.
    for (char c = 'E'; c <= 'Z'; ++c) {
        const auto disk = devices.diskAt(c);
        if (disk && disk->vendorId == kDatakiteVendorId) {
            if (std::string problem = accessProblem(*disk); !problem.empty()) return problem;
        }
    }
    return {};
}

int datakitesPresent(const DeviceTable& devices) {
    int count = 0;
    for (char c = 'E'; c <= 'Z'; ++c) {
        const auto disk = devices.diskAt(c);
        if (disk && disk->vendorId == kDatakiteVendorId) ++count;
    }
    return count;
}

}  // namespace machine::linuxhost
