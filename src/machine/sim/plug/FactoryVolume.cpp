/*
 * Formats a key's medium as FAT16 in place. It tries cluster sizes from 4 sectors upward, doubling
 * each time, and keeps the first one whose data cluster count falls below the FAT16 limit of
 * 65525. It then writes the boot sector at sector 0, two zeroed FAT copies right after the
 * reserved sector, and a zeroed 32-sector root directory after them. The data sectors are not
 * touched. Every write goes through KeyStorage, and the first failed write ends the call with
 * false.
 */
#include "machine/sim/plug/FactoryVolume.h"

#include <array>
#include <cstring>
#include <vector>

namespace machine::sim {

namespace {

// The smallest cluster tried; larger media get larger clusters, up to 32 KiB.
constexpr uint32_t kMinSectorsPerCluster = 4;
constexpr uint32_t kMaxSectorsPerCluster = 64;
constexpr uint32_t kReserved = 1;
constexpr uint32_t kFats = 2;
constexpr uint32_t kRootEntries = 512;
constexpr uint32_t kRootSectors = kRootEntries * 32 / 512;

void le16(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

void le32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace

bool writeFactoryVolume(KeyStorage& storage, uint32_t sectorCount, uint32_t volumeSerial) {
    if (sectorCount <= kReserved + kRootSectors) return false;
    uint32_t sectorsPerCluster = kMinSectorsPerCluster;
    uint32_t fatSectors = 0;
    uint32_t overhead = 0;
    uint32_t dataClusters = 0;
    for (;; sectorsPerCluster *= 2) {
        // FAT sectors for the clusters that remain once the FATs are counted in.
        const uint32_t clusters = (sectorCount - kReserved - kRootSectors) / sectorsPerCluster;
        // Each cluster takes two bytes, plus the two reserved entries, rounded up to whole
        // sectors. For example, 1,000,000 sectors at 16 sectors per cluster gives 62497 clusters
        // and 245 FAT sectors. That makes the overhead 523 and leaves 62467 data clusters, which
        // ends the loop.
        fatSectors = ((clusters + 2) * 2 + 511) / 512;
        overhead = kReserved + kFats * fatSectors + kRootSectors;
        if (sectorCount <= overhead) return false;
        dataClusters = (sectorCount - overhead) / sectorsPerCluster;
        if (dataClusters < 65525 || sectorsPerCluster == kMaxSectorsPerCluster) break;
    }
    // Below 4085 clusters the volume would be FAT12. At 64 sectors per cluster the loop can still
    // exit with too many clusters, which this also catches.
    if (dataClusters < 4085 || dataClusters >= 65525) return false;

    std::array<uint8_t, 512> boot{};
    const uint8_t jump[3] = {0xEB, 0x3C, 0x90};
    std::memcpy(&boot[0], jump, 3);
    std::memcpy(&boot[3], "MSDOS5.0", 8);
    le16(&boot[11], 512);
    boot[13] = sectorsPerCluster;
    le16(&boot[14], kReserved);
    boot[16] = kFats;
    le16(&boot[17], kRootEntries);
    // The 16-bit total only holds counts below 65536, so larger counts go in the 32-bit field
    // instead.
    if (sectorCount < 65536) le16(&boot[19], sectorCount); else le32(&boot[32], sectorCount);
    boot[21] = 0xF8;
    le16(&boot[22], fatSectors);
    le16(&boot[24], 63);
    le16(&boot[26], 255);
    boot[36] = 0x80;
    boot[38] = 0x29;
    le32(&boot[39], volumeSerial);
    std::memcpy(&boot[43], "NO NAME    ", 11);
    std::memcpy(&boot[54], "FAT16   ", 8);
    boot[510] = 0x55;
    boot[511] = 0xAA;
    if (!storage.write(0, boot)) return false;

    std::vector<uint8_t> fat(size_t{fatSectors} * 512, 0);
    const uint8_t head[4] = {0xF8, 0xFF, 0xFF, 0xFF};
    // Entries 0 and 1 are reserved, which is why cluster numbering starts at 2. Every other entry
    // stays zero, meaning free.
    std::memcpy(fat.data(), head, 4);
    for (uint32_t copy = 0; copy < kFats; ++copy)
        if (!storage.write(kReserved + copy * fatSectors, fat)) return false;
    const std::vector<uint8_t> root(size_t{kRootSectors} * 512, 0);
    return storage.write(kReserved + kFats * fatSectors, root);
}

}  // namespace machine::sim
