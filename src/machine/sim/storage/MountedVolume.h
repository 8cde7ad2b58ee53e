#pragma once
// What the file system of a mounted key volume tells the system: volume information and sizes,
// read from the unit's medium the way the file system driver reads it (straight from the
// storage, so nothing shows in the key's command log). FAT12, FAT16 and FAT32 volumes, on a
// partitioned medium (first partition) or a bare one; ISO 9660 on a CD-ROM unit.
#include <cstdint>
#include <optional>

#include "machine/Storage.h"
#include "machine/fatfs/KeyStorage.h"

namespace machine::sim {

struct MountedVolume {
    VolumeInformation information;
    DiskSpace space;
};

// None when the medium holds no FAT file system the driver would mount.
std::optional<MountedVolume> mountFatVolume(KeyStorage& storage, uint64_t sectorCount);
// None when the medium holds no ISO 9660 primary volume descriptor.
std::optional<MountedVolume> mountCdVolume(KeyStorage& storage, uint64_t sectorCount);

}  // namespace machine::sim
