#include "machine/linux/DiskLock.h"

#include <fcntl.h>

#include <cerrno>
#include <cstring>

#include "machine/linux/LinuxStorage.h"
#include "os/DebugOutput.h"

namespace machine::linuxhost {

namespace {

// A disk holds a few partitions; a file system mounted on several places comes off one mount
// per round. Beyond this, an unmount that reports success without effect would loop forever.
constexpr int kMaxRounds = 64;

std::string lockFailure(const UsbDisk& disk, const std::string& what) {
    const std::string problem = "volume lock of " + disk.node + " failed: " + what;
    os::debugOutput(problem + "\n");
    return problem;
}

}  // namespace

bool onDisk(const Mount& m, const UsbDisk& disk) {
    if (m.major == disk.major && m.minor == disk.minor) return true;
    for (const auto& [major, minor] : disk.partitionNumbers)
        if (m.major == major && m.minor == minor) return true;
    return false;
}

std::string unmountDisk(const UsbDisk& disk, Unmounter& unmounter, const MountReader& mounts) {
    for (int round = 0; round < kMaxRounds; ++round) {
        const std::vector<Mount> now = mounts();
        // The last mount listed lies innermost: mounts stacked on it come later.
        auto m = now.rbegin();
        while (m != now.rend() && !onDisk(*m, disk)) ++m;
        if (m == now.rend()) return {};
        std::string why;
        if (!unmounter.unmount(*m, why))
            return lockFailure(disk, m->source + " stays mounted on " + m->mountPoint + ": " + why);
    }
    return lockFailure(disk, "its file systems stay mounted");
}

std::shared_ptr<int> lockDisk(const UsbDisk& disk, Unmounter& unmounter, std::string& problem,
                              const MountReader& mounts) {
    problem = unmountDisk(disk, unmounter, mounts);
    if (!problem.empty()) return nullptr;
    auto fd = openShared(disk.node, O_RDWR | O_EXCL);
    if (!fd) problem = lockFailure(disk, std::string("no exclusive open: ") + std::strerror(errno));
    return fd;
}

}  // namespace machine::linuxhost
