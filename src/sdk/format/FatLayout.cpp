#include "sdk/format/FatLayout.h"

#include <algorithm>

namespace sdk {
namespace {

// Sectors for the FAT entries of the clusters in `dataSectors`, plus the two reserved entries.
uint32_t fatSectorsFor(uint32_t dataSectors, FatType type) {
    const uint64_t bits = (uint64_t{dataSectors / type.sectorsPerCluster} + 2) * type.fatBits;
    return static_cast<uint32_t>((bits >> 12) + ((bits & 0xFFF) != 0 ? 1 : 0));
}

uint32_t fatEntries(uint32_t fatSectors, uint32_t fatBits) {
    return static_cast<uint32_t>(uint64_t{fatSectors} * fat::kSectorSize * 8 / fatBits);
}

uint32_t dataSectors(uint32_t partitionSectors, uint32_t fatSectors) {
    const uint64_t system = fat::kFixedSystemSectors + uint64_t{fat::kFatCount} * fatSectors;
    return partitionSectors > system ? static_cast<uint32_t>(partitionSectors - system) : 0;
}

}  // namespace

FatType ChooseFatType(uint32_t sectors) {
    if (sectors <= 16000) return {12, 4};
    if (sectors < 30000) return {12, 8};
    if (sectors <= 60000) return {16, 1};
    if (sectors <= 120000) return {16, 2};
    if (sectors <= 240000) return {16, 4};
    if (sectors <= 500000) return {16, 8};
    if (sectors <= 1000000) return {16, 16};
    return {16, 32};
}

uint16_t FatSectors(uint32_t partitionSectors, FatType type) {
    const uint32_t d0 = dataSectors(partitionSectors, 0);
    uint32_t f = fatSectorsFor(d0, type);
    const uint32_t d1 = d0 > 2 * f ? d0 - 2 * f : 0;
    if (d1 != 0) f = fatSectorsFor(d1, type);
    // Sizing from d1 can leave the FAT one entry short of the data area that two smaller FATs
    // leave behind; a cluster without an entry makes the volume corrupt for every reader.
    while (ClusterCount(partitionSectors, static_cast<uint16_t>(f), type.sectorsPerCluster) + 2 >
           fatEntries(f, type.fatBits)) {
        ++f;
    }
    return static_cast<uint16_t>(f);
}

uint32_t ClusterCount(uint32_t partitionSectors, uint16_t fatSectors, uint8_t sectorsPerCluster) {
    return dataSectors(partitionSectors, fatSectors) / sectorsPerCluster;
}

uint32_t LimitPartitionSectors(uint32_t partitionSectors) {
    constexpr FatType kLargest{16, 32};
    // No partition beyond this holds at most the limit: its FAT would need more than 256
    // sectors and its data area more than the limit's clusters.
    constexpr uint32_t kMaxFat = ((fat::kMaxFat16Clusters + 2) * 16 + 4095) / 4096;
    constexpr uint32_t kBound = fat::kFixedSystemSectors + fat::kFatCount * kMaxFat +
                                (fat::kMaxFat16Clusters + 1) * kLargest.sectorsPerCluster - 1;
    if (ChooseFatType(partitionSectors).sectorsPerCluster != kLargest.sectorsPerCluster) {
        return partitionSectors;
    }
    uint32_t p = std::min(partitionSectors, kBound);
    while (ClusterCount(p, FatSectors(p, kLargest), kLargest.sectorsPerCluster) >
           fat::kMaxFat16Clusters) {
        --p;
    }
    return p;
}

uint8_t PartitionType(uint32_t partitionSectors) {
    if (partitionSectors < 32680) return 0x01;
    if (partitionSectors <= 65535) return 0x04;
    if (partitionSectors <= 262140) return 0x06;
    return 0x0E;
}

}  // namespace sdk
