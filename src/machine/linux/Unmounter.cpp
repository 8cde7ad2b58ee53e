/*
 * Picks how mounts are removed: root calls umount2 with no flags, and anyone else gets a udisks
 * client on the system bus.
 */
#include "machine/linux/Unmounter.h"

#include <sys/mount.h>

#include <cerrno>
#include <cstring>

#include "machine/linux/UdisksUnmounter.h"

namespace machine::linuxhost {

bool MountCallUnmounter::unmount(const Mount& mount, std::string& why) {
    if (::umount2(mount.mountPoint.c_str(), 0) == 0) return true;
    // errno is read straight after the failed call.
    why = std::strerror(errno);
    return false;
}

std::unique_ptr<Unmounter> unmounterFor(bool root) {
    if (root) return std::make_unique<MountCallUnmounter>();
    return std::make_unique<UdisksUnmounter>();
}

}  // namespace machine::linuxhost
