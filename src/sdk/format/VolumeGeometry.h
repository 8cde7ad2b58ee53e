#pragma once
// The shape of the new volume, decided once per format before anything is written: the geometry
// recorded in the partition entry and the boot sector, where the partition starts and how long it
// is, and the FAT type, cluster size and FAT size.
#include <cstdint>

#include "machine/Handle.h"

namespace sdk {

class FormatRequest;
class SectorAccess;

struct VolumeGeometry {
    uint8_t heads = 0;
    uint16_t sectorsPerTrack = 0;  // only its low 8 bits enter the partition entry
    uint16_t startSector = 0;      // first sector of the partition = hidden sectors
    uint32_t totalSectors = 0;     // sectors on the key
    uint32_t partitionSectors = 0;
    uint32_t fatBits = 0;
    uint8_t sectorsPerCluster = 0;
    uint16_t fatSectors = 0;
};

// Heads for a key that reports no geometry: 63 sectors per track and as many heads (6 to 255) as
// keep the cylinder count within 1023.
uint8_t FallbackHeads(uint32_t capacityKiB);

// Asks the key for its geometry and capacity and applies the request's custom geometry.
// Results: kResultSuccess; the geometry request's own failure (kResultDeviceError, or
// kResultNotSupported without sector access); kResultDeviceError when the capacity is unknown,
// or the key cannot hold the partition with its system areas and one cluster;
// kResultInvalidArgument for a custom geometry with zero heads or zero sectors per track.
uint32_t ComputeVolumeGeometry(SectorAccess& sectors, machine::Handle handle,
                               const FormatRequest& request, VolumeGeometry& out);

// Fills the FAT type, cluster size and FAT size for a partition of `partitionSectors`, shortening
// a partition that would exceed the FAT16 cluster limit. False when it cannot hold one cluster.
bool ComputeFatLayout(uint32_t partitionSectors, VolumeGeometry& geometry);

}  // namespace sdk
