#pragma once
// How the volume lock takes a key's file systems off their mounts. Root uses the mount system
// calls; an ordinary user may not, and asks the disk service over the system bus instead
// (UdisksUnmounter.h), which unmounts what that user is allowed to. Either way a file system
// that stays mounted comes back with the reason in words, for the log.
#include <memory>
#include <string>

#include "machine/linux/MountTable.h"

namespace machine::linuxhost {

class Unmounter {
public:
    virtual ~Unmounter() = default;
    // Takes the mount away; false with the reason in `why` when it stays.
    virtual bool unmount(const Mount& mount, std::string& why) = 0;
};

// umount2 on the mount point (needs root).
class MountCallUnmounter : public Unmounter {
public:
    bool unmount(const Mount& mount, std::string& why) override;
};

// The mount system calls for root, the disk service for everyone else.
std::unique_ptr<Unmounter> unmounterFor(bool root);

}  // namespace machine::linuxhost
