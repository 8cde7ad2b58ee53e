/*
 * Reads a unit's raw sectors to fill in the volume information and the space figures a mount
 * reports. findBootSector takes the boot sector at LBA 0, or else the first used MBR partition
 * entry, and parseBootSector turns it into a Bpb. mountFatVolume then reads the label from the
 * root directory and counts free clusters in the first FAT. mountCdVolume instead reads the ISO
 * 9660 primary volume descriptor and checksums it to make a serial. A failed or out-of-range read
 * yields no volume, an empty label or zero free space, depending on where it happens.
 */
#include "machine/sim/storage/MountedVolume.h"

#include <array>
#include <string>
#include <vector>

#include "machine/LittleEndian.h"

namespace machine::sim {

namespace {

using Sector = std::array<uint8_t, KeyStorage::kSectorSize>;

bool readSector(KeyStorage& storage, uint64_t sectorCount, uint64_t lba, Sector& out) {
    // An LBA at or past the unit's sector count fails without asking the storage.
    return lba < sectorCount && storage.read(lba, out);
}

struct Bpb {
    uint64_t start = 0;  // LBA of the boot sector
    uint32_t sectorsPerCluster = 0;
    uint32_t reserved = 0;
    uint32_t fats = 0;
    uint32_t rootEntries = 0;
    uint32_t totalSectors = 0;
    uint32_t fatSectors = 0;
    uint32_t clusters = 0;
    int fatBits = 0;
    uint32_t serial = 0;
};

bool isPowerOfTwo(uint32_t v) { return v != 0 && (v & (v - 1)) == 0; }

// A boot sector the FAT driver mounts: signature, jump, 512-byte sectors, sane counts.
std::optional<Bpb> parseBootSector(const Sector& s, uint64_t start) {
    // Requires the 0x55AA signature at the end of the sector and a short or near jump opcode at
    // its start.
    if (s[510] != 0x55 || s[511] != 0xAA || (s[0] != 0xEB && s[0] != 0xE9)) return std::nullopt;
    Bpb b;
    b.start = start;
    b.sectorsPerCluster = s[13];
    b.reserved = getLe16(&s[14]);
    b.fats = s[16];
    b.rootEntries = getLe16(&s[17]);
    // The 16-bit count wins when it is nonzero. Zero there means the 32-bit field holds the value,
    // as on FAT32 volumes.
    b.totalSectors = getLe16(&s[19]) != 0 ? getLe16(&s[19]) : getLe32(&s[32]);
    b.fatSectors = getLe16(&s[22]) != 0 ? getLe16(&s[22]) : getLe32(&s[36]);
    if (getLe16(&s[11]) != 512 || !isPowerOfTwo(b.sectorsPerCluster) || b.reserved == 0 ||
        b.fats == 0 || b.fatSectors == 0)
        return std::nullopt;
    // Example: a boot sector with 1 reserved sector, 2 FATs of 9 sectors, 224 root entries (14
    // sectors), 2880 total sectors and 1 sector per cluster gives an overhead of 33 sectors. That
    // leaves 2847 clusters, which is FAT12.
    const uint64_t rootSectors = (uint64_t{b.rootEntries} * 32 + 511) / 512;
    const uint64_t overhead = b.reserved + uint64_t{b.fats} * b.fatSectors + rootSectors;
    if (overhead >= b.totalSectors) return std::nullopt;
    b.clusters = static_cast<uint32_t>((b.totalSectors - overhead) / b.sectorsPerCluster);
    // The FAT width follows from the cluster count alone, with thresholds at 4085 and 65525.
    b.fatBits = b.clusters < 4085 ? 12 : b.clusters < 65525 ? 16 : 32;
    const size_t ext = b.fatBits == 32 ? 64 : 36;  // extended boot record
    // The extended boot record starts at 36 on FAT12/16 and at 64 on FAT32. The serial is taken
    // only when the signature byte 0x29 sits two bytes in; otherwise it stays 0.
    if (s[ext + 2] == 0x29) b.serial = getLe32(&s[ext + 3]);
    return b;
}

uint32_t fatEntry(const std::vector<uint8_t>& fat, int bits, uint32_t n) {
    if (bits == 12) {
        // FAT12 packs two entries into three bytes, and entry n starts at byte n + n/2. Odd
        // entries take the upper 12 bits of the 16-bit pair, even entries the lower 12. For
        // example, n=3 reads bytes 4 and 5 and shifts right by 4.
        const size_t at = n + n / 2;
        const uint32_t pair = fat[at] | fat[at + 1] << 8;
        return n & 1 ? pair >> 4 : pair & 0xFFF;
    }
    if (bits == 16) return getLe16(&fat[size_t{n} * 2]);
    // FAT32 entries drop their top four bits.
    return getLe32(&fat[size_t{n} * 4]) & 0x0FFFFFFF;
}

uint64_t freeClusters(KeyStorage& storage, uint64_t sectorCount, const Bpb& b) {
    // Sizes the buffer for entries 0 through clusters+1 with two spare bytes, then rounds up to
    // whole sectors.
    const uint64_t fatBytes = (uint64_t{b.clusters} + 2) * b.fatBits / 8 + 2;
    std::vector<uint8_t> fat((fatBytes + 511) / 512 * 512, 0);
    // A FAT that would reach past the medium, or that fails to read, reports zero free space
    // instead of failing the mount.
    if (b.start + b.reserved + fat.size() / 512 > sectorCount ||
        !storage.read(b.start + b.reserved, fat))
        return 0;
    uint64_t free = 0;
    // Counts only data clusters 2 through clusters+1; an entry value of 0 marks a free cluster.
    for (uint32_t n = 2; n < b.clusters + 2; ++n) free += fatEntry(fat, b.fatBits, n) == 0;
    return free;
}

std::string trimmed(const uint8_t* p, size_t n) {
    std::string text(reinterpret_cast<const char*>(p), n);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) text.pop_back();
    return text;
}

// The label is the root directory's volume-label entry, as the system reads it.
std::string rootLabel(KeyStorage& storage, uint64_t sectorCount, const Bpb& b) {
    // FAT32 keeps its root directory in clusters, not a fixed area, so its label always comes back
    // empty here.
    if (b.fatBits == 32) return {};
    const uint64_t first = b.start + b.reserved + uint64_t{b.fats} * b.fatSectors;
    const uint64_t sectors = (uint64_t{b.rootEntries} * 32 + 511) / 512;
    Sector s;
    for (uint64_t i = 0; i < sectors; ++i) {
        if (!readSector(storage, sectorCount, first + i, s)) return {};
        for (size_t e = 0; e < s.size(); e += 32) {
            // A first byte of 0 ends the directory. Deleted entries (0xE5) and long-name entries
            // (attributes 0x0F) are skipped, and the first other entry with the volume-label bit
            // 0x08 gives the label.
            if (s[e] == 0) return {};
            const uint8_t attributes = s[e + 11];
            if (s[e] != 0xE5 && attributes != 0x0F && (attributes & 0x08) != 0)
                return trimmed(&s[e], 11);
        }
    }
    return {};
}

std::optional<Bpb> findBootSector(KeyStorage& storage, uint64_t sectorCount) {
    Sector s;
    if (!readSector(storage, sectorCount, 0, s)) return std::nullopt;
    if (auto bare = parseBootSector(s, 0)) return bare;
    if (s[510] != 0x55 || s[511] != 0xAA) return std::nullopt;
    // Entries are 16 bytes starting at offset 446. Only the first entry with a nonzero type byte
    // is tried, so if that partition does not parse, there is no volume.
    for (size_t entry = 446; entry < 510; entry += 16) {
        if (s[entry + 4] == 0) continue;
        const uint32_t start = getLe32(&s[entry + 8]);
        Sector boot;
        if (!readSector(storage, sectorCount, start, boot)) return std::nullopt;
        return parseBootSector(boot, start);
    }
    return std::nullopt;
}

}  // namespace

std::optional<MountedVolume> mountFatVolume(KeyStorage& storage, uint64_t sectorCount) {
    const auto bpb = findBootSector(storage, sectorCount);
    // A file system that claims more sectors than the unit has is not mounted.
    if (!bpb || bpb->start + bpb->totalSectors > sectorCount) return std::nullopt;
    MountedVolume v;
    v.information.label = rootLabel(storage, sectorCount, *bpb);
    v.information.serialNumber = bpb->serial;
    v.information.maximumComponentLength = 255;
    v.information.fileSystemFlags = 0x6;  // case-preserved names, Unicode on disk
    v.information.fileSystemName = bpb->fatBits == 32 ? "FAT32" : "FAT";
    const uint64_t clusterBytes = uint64_t{bpb->sectorsPerCluster} * 512;
    v.space.totalBytes = uint64_t{bpb->clusters} * clusterBytes;
    v.space.totalFreeBytes = freeClusters(storage, sectorCount, *bpb) * clusterBytes;
    v.space.freeBytesAvailable = v.space.totalFreeBytes;
    return v;
}

std::optional<MountedVolume> mountCdVolume(KeyStorage& storage, uint64_t sectorCount) {
    // The primary volume descriptor is 2048-byte sector 16: 512-byte sectors 64 to 67.
    std::array<uint8_t, 2048> pvd{};
    // A unit shorter than 68 sectors cannot hold the descriptor.
    if (sectorCount < 68 || !storage.read(64, pvd)) return std::nullopt;
    if (pvd[0] != 1 || std::string(reinterpret_cast<const char*>(&pvd[1]), 5) != "CD001")
        return std::nullopt;
    MountedVolume v;
    v.information.label = trimmed(&pvd[40], 32);
    uint32_t serial = 0;  // a checksum of the descriptor, as the CD file system makes one
    // Each little-endian 32-bit word of the descriptor is added after the running sum is rotated
    // left by one bit.
    for (size_t i = 0; i < pvd.size(); i += 4) serial = (serial << 1 | serial >> 31) + getLe32(&pvd[i]);
    v.information.serialNumber = serial;
    v.information.maximumComponentLength = 110;
    v.information.fileSystemFlags = 0x4;
    v.information.fileSystemName = "CDFS";
    // The volume space size at offset 80 counts 2048-byte blocks. Free space is not set.
    v.space.totalBytes = uint64_t{getLe32(&pvd[80])} * 2048;
    return v;
}

}  // namespace machine::sim
