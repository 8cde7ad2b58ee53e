/*
 * Finds the FAT12 or FAT16 volume on a key and fills a FatLayout: locateVolume reads sector 0,
 * tries the first partition entry when that sector looks like a partition table, and otherwise
 * reads sector 0 itself as a boot sector. parseBootSector runs checkParameterBlock, then derives
 * the sector offsets and cluster count and checks them against the space allowed. Each refusal
 * returns a FatResult and leaves its reason in why.
 */
#include "machine/fatfs/FatLayout.h"

#include <array>

#include "machine/LittleEndian.h"

namespace machine::fat {

namespace {

using Sector = std::array<uint8_t, KeyStorage::kSectorSize>;

FatResult refuse(FatResult result, std::string& why, const char* reason) {
    why = reason;
    return result;
}

bool isPowerOfTwo(uint32_t v) { return v != 0 && (v & (v - 1)) == 0; }

// The fields that must hold before any size is computed from the boot sector.
FatResult checkParameterBlock(const uint8_t* s, std::string& why) {
    // These checks come first because later code divides by sectors per cluster and sizes the FAT
    // from these fields.
    if (s[0] != 0xEB && s[0] != 0xE9)
        return refuse(FatResult::NoFileSystem, why, "no jump instruction");
    const uint16_t bytesPerSector = getLe16(s + 0x0B);
    if (bytesPerSector != KeyStorage::kSectorSize) {
        const bool other =
            bytesPerSector == 1024 || bytesPerSector == 2048 || bytesPerSector == 4096;
        return refuse(other ? FatResult::Unsupported : FatResult::NoFileSystem, why,
                      "sectors are not 512 bytes");
    }
    if (!isPowerOfTwo(s[0x0D]) || s[0x0D] > 128)
        return refuse(FatResult::NoFileSystem, why, "invalid sectors per cluster");
    if (getLe16(s + 0x0E) == 0) return refuse(FatResult::NoFileSystem, why, "no reserved sector");
    if (s[0x10] == 0) return refuse(FatResult::NoFileSystem, why, "no FAT");
    if (s[0x15] != 0xF0 && s[0x15] < 0xF8)
        return refuse(FatResult::NoFileSystem, why, "invalid media byte");
    // A zero 16-bit FAT size or root-entry count marks a FAT32 boot sector, refused as Unsupported
    // rather than as no file system.
    if (getLe16(s + 0x16) == 0 || getLe16(s + 0x11) == 0)
        return refuse(FatResult::Unsupported, why, "a FAT32 volume");
    return FatResult::Ok;
}

// The layout of the boot sector s, whose volume may span at most limit sectors.
FatResult parseBootSector(const uint8_t* s, uint64_t limit, FatLayout& out, std::string& why) {
    if (const FatResult r = checkParameterBlock(s, why); r != FatResult::Ok) return r;
    FatLayout l;
    l.sectorsPerCluster = s[0x0D];
    l.fatCount = s[0x10];
    l.fatSectors = getLe16(s + 0x16);
    l.rootEntries = getLe16(s + 0x11);
    l.volumeSectors = getLe16(s + 0x13) != 0 ? getLe16(s + 0x13) : getLe32(s + 0x20);
    l.firstFatSector = getLe16(s + 0x0E);
    // Offsets count from the volume's own start: 2880 sectors, 1 reserved, 2 FATs of 9, 224 root
    // entries and 1 sector per cluster give rootSector 19, rootSectors 14, dataSector 33 and 2847
    // clusters, so FAT12.
    l.rootSector = l.firstFatSector + l.fatCount * l.fatSectors;
    l.rootSectors = (l.rootEntries * 32 + KeyStorage::kSectorSize - 1) / KeyStorage::kSectorSize;
    l.dataSector = l.rootSector + l.rootSectors;
    if (l.volumeSectors > limit)
        return refuse(FatResult::NoFileSystem, why, "the volume overruns its space");
    if (l.dataSector >= l.volumeSectors)
        return refuse(FatResult::NoFileSystem, why, "no data area");
    l.clusterCount = (l.volumeSectors - l.dataSector) / l.sectorsPerCluster;
    if (l.clusterCount == 0) return refuse(FatResult::NoFileSystem, why, "no data cluster");
    if (l.clusterCount >= 65525)
        return refuse(FatResult::Unsupported, why, "too many clusters for FAT16");
    l.fatBits = l.clusterCount < 4085 ? 12 : 16;
    // The FAT needs an entry for each cluster plus the two reserved first entries: 9 sectors of
    // 12-bit entries hold 9*512*8/12 = 3072, at least 2849.
    if (uint64_t{l.fatSectors} * KeyStorage::kSectorSize * 8 / l.fatBits < l.clusterCount + 2)
        return refuse(FatResult::NoFileSystem, why, "the FAT is too short for the clusters");
    l.hasLabelField = s[kBootSignatureOffset] == 0x29;
    l.serialNumber = l.hasLabelField ? getLe32(s + 0x27) : 0;
    // out changes only on success, so a failed attempt leaves the caller's layout untouched.
    out = l;
    return FatResult::Ok;
}

bool hasPartitionEntry(const Sector& mbr) {
    const uint8_t* entry = mbr.data() + 0x1BE;
    // Sector 0 counts as a partition table when it ends in 0x55 0xAA, the first entry's boot flag
    // is 0x00 or 0x80, and its type byte is not zero.
    return mbr[510] == 0x55 && mbr[511] == 0xAA && (entry[0] & 0x7F) == 0 && entry[4] != 0;
}

// The volume of the first partition entry.
FatResult fromPartitionTable(KeyStorage& storage, uint64_t storageSectors, const Sector& mbr,
                             FatLayout& out, std::string& why) {
    const uint8_t* entry = mbr.data() + 0x1BE;
    const uint32_t start = getLe32(entry + 8), size = getLe32(entry + 12);
    if (start == 0 || size == 0 || uint64_t{start} + size > storageSectors)
        return refuse(FatResult::NoFileSystem, why, "the partition lies outside the key");
    Sector boot;
    if (!storage.read(start, boot))
        return refuse(FatResult::IoError, why, "reading the boot sector");
    // size is the limit, so a volume larger than its partition is refused.
    const FatResult r = parseBootSector(boot.data(), size, out, why);
    if (r == FatResult::Ok) out.volumeStart = start;
    return r;
}

}  // namespace

FatResult locateVolume(KeyStorage& storage, uint64_t storageSectors, FatLayout& out,
                       std::string& why) {
    if (storageSectors == 0) return refuse(FatResult::NoFileSystem, why, "no medium");
    Sector first;
    if (!storage.read(0, first)) return refuse(FatResult::IoError, why, "reading sector 0");
    FatResult partition = FatResult::NoFileSystem;
    if (hasPartitionEntry(first)) {
        partition = fromPartitionTable(storage, storageSectors, first, out, why);
        if (partition == FatResult::Ok || partition == FatResult::IoError) return partition;
    }
    // A key formatted without partition table has its boot sector at sector 0; boot code there
    // may look like a partition entry, so a failed entry is not yet the answer.
    std::string wholeWhy;
    const FatResult whole = parseBootSector(first.data(), storageSectors, out, wholeWhy);
    if (whole == FatResult::Ok) {
        out.volumeStart = 0;
        return whole;
    }
    if (!hasPartitionEntry(first)) {
        why = wholeWhy;
        return whole;
    }
    // Both readings failed and a partition entry was present: its result and the reason already in
    // why are returned, since the whole-key attempt wrote only wholeWhy.
    return partition;
}

}  // namespace machine::fat
