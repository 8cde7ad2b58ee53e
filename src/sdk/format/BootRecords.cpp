#include "sdk/format/BootRecords.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "sdk/format/FatLayout.h"
#include "sdk/format/LayoutSources.h"
#include "sdk/format/LittleEndian.h"
#include "sdk/format/VolumeGeometry.h"

namespace sdk {
namespace {

constexpr uint8_t kMediaFixedDisk = 0xF8;
constexpr uint8_t kDriveNumber = 0x80;
constexpr uint8_t kExtendedSignature = 0x29;

void putSignature(uint8_t* sector) {
    sector[record::kSignature] = 0x55;
    sector[record::kSignature + 1] = 0xAA;
}

// Exactly `width` characters of a printf result (the formats here always produce at least that).
void putFormatted(uint8_t* field, size_t width, const char* format, int a, int b = 0) {
    char text[32] = {};
    std::snprintf(text, sizeof text, format, a, b);
    std::memcpy(field, text, width);
}

}  // namespace

void FillMasterBootRecord(uint8_t* mbr, const VolumeGeometry& g, bool active) {
    // The cylinder size comes from the key's capacity; the partition's own length only decides
    // the end head, so a shortened partition keeps the key's cylinder count.
    const uint32_t perHead = g.totalSectors / g.heads;
    const uint32_t lastCylinder = perHead / g.sectorsPerTrack - 1;
    uint8_t* e = mbr + record::kPartitionEntry;
    e[0] = active ? 0x80 : 0x00;
    e[1] = static_cast<uint8_t>(g.startSector / perHead + 1);
    e[2] = 1;
    e[3] = 0;
    e[4] = PartitionType(g.partitionSectors);
    e[5] = static_cast<uint8_t>(g.partitionSectors / perHead);
    e[6] = static_cast<uint8_t>((g.sectorsPerTrack & 0xFF) | ((lastCylinder >> 2) & 0xC0));
    e[7] = static_cast<uint8_t>(lastCylinder & 0xFF);
    le::put32(e + 8, g.startSector);
    le::put32(e + 12, g.partitionSectors);
    std::memset(e + record::kPartitionEntrySize, 0, 3 * record::kPartitionEntrySize);
    putSignature(mbr);
}

void FillBootSector(uint8_t* bs, const VolumeGeometry& g, bool builtIn, const uint8_t* label,
                    uint32_t serial) {
    if (builtIn) {
        bs[0] = 0xEB;
        bs[1] = 0x3C;
        bs[2] = 0x90;
        putFormatted(bs + 0x03, 8, "TSN%.2d.%.2d", 1, 1);
        bs[0x15] = kMediaFixedDisk;
        bs[0x24] = kDriveNumber;
        bs[0x25] = 0;
        bs[0x26] = kExtendedSignature;
    }
    le::put16(bs + 0x0B, fat::kSectorSize);
    bs[0x0D] = g.sectorsPerCluster;
    le::put16(bs + 0x0E, fat::kReservedSectors);
    bs[0x10] = fat::kFatCount;
    le::put16(bs + 0x11, fat::kRootEntries);
    le::put16(bs + 0x16, g.fatSectors);
    le::put16(bs + 0x18, g.sectorsPerTrack);
    le::put16(bs + 0x1A, g.heads);
    le::put32(bs + 0x1C, g.startSector);
    const bool small = g.partitionSectors <= 0xFFFF;
    le::put16(bs + 0x13, small ? static_cast<uint16_t>(g.partitionSectors) : 0);
    le::put32(bs + 0x20, small ? 0 : g.partitionSectors);
    le::put32(bs + 0x27, serial);
    // The label as the request holds it: a short one is followed by zero bytes, not blanks.
    if (label[0] != 0) {
        std::memcpy(bs + 0x2B, label, 11);
    } else {
        std::memset(bs + 0x2B, 0, 11);
    }
    putFormatted(bs + record::kFileSystemType, 8, "FAT%d   ", static_cast<int>(g.fatBits));
    putSignature(bs);
}

uint32_t DrawVolumeSerial(std::time_t now) {
    std::srand(static_cast<unsigned>(now & 0xFF));
    const uint32_t a = static_cast<uint32_t>(std::rand());
    const uint32_t b = static_cast<uint32_t>(std::rand());
    return (b << 16) | (a & 0xFFFF);
}

}  // namespace sdk
