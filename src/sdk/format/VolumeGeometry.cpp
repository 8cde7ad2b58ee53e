/*
 * Decides the shape of a volume before formatting. ComputeVolumeGeometry reads the key's geometry
 * and, when any value is zero, uses a computed head count with 63 sectors per track. A custom
 * geometry in the request replaces heads and sectors per track. The partition starts one track
 * into the key, and ComputeFatLayout sizes the rest. `out` is written only when every step
 * succeeds.
 */
#include "sdk/format/VolumeGeometry.h"

#include "sdk/format/FatLayout.h"
#include "sdk/format/FormatRequest.h"
#include "sdk/core/ResultCodes.h"
#include "sdk/transport/SectorAccess.h"

namespace sdk {
namespace {

constexpr uint8_t kFallbackHeads = 6;
constexpr uint8_t kFallbackSectorsPerTrack = 63;
constexpr uint32_t kMaxCylinders = 1023;

}  // namespace

uint8_t FallbackHeads(uint32_t capacityKiB) {
    const uint32_t sectors = 2 * capacityKiB;
    uint32_t heads = kFallbackHeads;
    while ((sectors / kFallbackSectorsPerTrack) / heads > kMaxCylinders && heads < 255) ++heads;
    return static_cast<uint8_t>(heads);
}

bool ComputeFatLayout(uint32_t partitionSectors, VolumeGeometry& geometry) {
    const uint32_t p = LimitPartitionSectors(partitionSectors);
    const FatType type = ChooseFatType(p);
    const uint16_t f = FatSectors(p, type);
    // A partition that cannot hold one whole cluster is refused, and geometry is left untouched.
    if (ClusterCount(p, f, type.sectorsPerCluster) == 0) return false;
    geometry.partitionSectors = p;
    geometry.fatBits = type.fatBits;
    geometry.sectorsPerCluster = type.sectorsPerCluster;
    geometry.fatSectors = f;
    return true;
}

uint32_t ComputeVolumeGeometry(SectorAccess& sectors, machine::Handle handle,
                               const FormatRequest& request, VolumeGeometry& out) {
    uint8_t s = 0;
    uint16_t c = 0;
    uint8_t h = 0;
    if (const uint32_t r = sectors.GetGeometry(handle, s, c, h); r != kResultSuccess) return r;

    VolumeGeometry g;
    g.heads = h;
    g.sectorsPerTrack = s;
    if (s == 0 || c == 0 || h == 0) {
        const uint32_t kib = sectors.GetCapacityKiB(handle);
        if (kib == 0) return kResultDeviceError;
        g.heads = FallbackHeads(kib);
        g.sectorsPerTrack = kFallbackSectorsPerTrack;
    }
    // The whole first track lies before the partition as hidden sectors.
    g.startSector = g.sectorsPerTrack;
    g.totalSectors = sectors.GetSectorCount(handle);

    if (request.HasCustomGeometry()) {
        request.GetGeometry(g.heads, g.sectorsPerTrack);
        if (g.heads == 0 || g.sectorsPerTrack == 0) return kResultInvalidArgument;
        // Recomputed because the start follows sectorsPerTrack.
        g.startSector = g.sectorsPerTrack;
    }
    // A failed capacity request answers 0; a key no larger than the gap before the partition, or
    // with fewer sectors than heads, has no partition to format and no cylinder to describe.
    if (g.totalSectors <= g.startSector || g.totalSectors < g.heads) {
        return kResultDeviceError;
    }
    if (!ComputeFatLayout(g.totalSectors - g.startSector, g)) return kResultDeviceError;
    out = g;
    return kResultSuccess;
}

}  // namespace sdk
