#pragma once
// Where a key's FAT volume lies and how it is laid out, from the master boot record's first
// partition entry or, on a key without partition table, from sector 0.
#include <cstdint>
#include <string>

#include "machine/fatfs/FatResult.h"
#include "machine/fatfs/KeyStorage.h"

namespace machine::fat {

struct FatLayout {
    uint64_t volumeStart = 0;    // LBA of the boot sector
    uint32_t volumeSectors = 0;  // as the boot sector counts them
    uint32_t fatBits = 0;        // 12 or 16
    uint32_t sectorsPerCluster = 0;
    uint32_t fatCount = 0;
    uint32_t fatSectors = 0;  // of one FAT
    uint32_t rootEntries = 0;
    // Sectors relative to volumeStart.
    uint32_t firstFatSector = 0;
    uint32_t rootSector = 0;
    uint32_t rootSectors = 0;
    uint32_t dataSector = 0;
    uint32_t clusterCount = 0;   // data clusters, numbered 2 to clusterCount + 1
    bool hasLabelField = false;  // the boot sector's extended signature 0x29
    uint32_t serialNumber = 0;   // valid with hasLabelField

    uint32_t clusterBytes() const { return sectorsPerCluster * KeyStorage::kSectorSize; }
    uint64_t clusterLba(uint32_t cluster) const {
        return volumeStart + dataSector + uint64_t{cluster - 2} * sectorsPerCluster;
    }
};

// Reads the partition table and boot sector of a storage of storageSectors sectors; nothing is
// read beyond them. Results: Ok; IoError; NoFileSystem (why tells what does not fit);
// Unsupported for FAT32 or sectors other than 512 bytes.
FatResult locateVolume(KeyStorage& storage, uint64_t storageSectors, FatLayout& out,
                       std::string& why);

// The boot sector's offsets this volume view uses.
constexpr uint32_t kBootSignatureOffset = 0x26;
constexpr uint32_t kBootLabelOffset = 0x2B;

}  // namespace machine::fat
