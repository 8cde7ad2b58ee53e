#pragma once
// The arithmetic of the FAT layout: file system type and cluster size from the partition's sector
// count, the FAT size, the partition type byte and the FAT16 cluster limit. Pure functions on
// 32-bit sector counts, shared by the engine and its tests.
#include <cstdint>

namespace sdk {

namespace fat {
constexpr uint32_t kSectorSize = 512;
constexpr uint32_t kReservedSectors = 1;
constexpr uint32_t kFatCount = 2;
constexpr uint32_t kRootEntries = 512;
// The media byte of the boot sector and of each FAT's first entry.
constexpr uint8_t kMediaFixedDisk = 0xF8;
constexpr uint32_t kRootDirSectors = kRootEntries * 32 / kSectorSize;
// Boot sector and root directory: what P loses before the FATs are counted.
constexpr uint32_t kFixedSystemSectors = kReservedSectors + kRootDirSectors;
// Above this count DOS, Windows and fsck.fat take the volume for FAT32 or corrupt.
constexpr uint32_t kMaxFat16Clusters = 65524;
}  // namespace fat

struct FatType {
    uint32_t fatBits;
    uint8_t sectorsPerCluster;
};

// The FAT type and cluster size for a partition of `sectors` sectors. A count of exactly 16000
// takes the row below it (FAT12, 4 sectors per cluster).
FatType ChooseFatType(uint32_t sectors);

// Sectors per FAT for a partition of partitionSectors: sized once from the data area left after
// the boot sector and root directory, then once more after taking two FATs away from it; grown
// when that leaves the FAT a few entries short of the clusters the data area holds.
uint16_t FatSectors(uint32_t partitionSectors, FatType type);

// Clusters in the data area of that partition (0 when the system areas fill it).
uint32_t ClusterCount(uint32_t partitionSectors, uint16_t fatSectors, uint8_t sectorsPerCluster);

// The largest partition, not above partitionSectors, that stays within the FAT16 cluster limit;
// partitionSectors itself when it already does.
uint32_t LimitPartitionSectors(uint32_t partitionSectors);

// The partition type byte of the master boot record's entry.
uint8_t PartitionType(uint32_t partitionSectors);

}  // namespace sdk
