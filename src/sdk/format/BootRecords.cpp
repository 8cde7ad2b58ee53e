#include "sdk/format/BootRecords.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "sdk/format/FatLayout.h"
#include "sdk/format/LittleEndian.h"
#include "sdk/format/OnDiskFields.h"
#include "sdk/format/VolumeGeometry.h"

namespace sdk {
namespace {

constexpr uint8_t kFirstFixedDisk = 0x80;
constexpr uint8_t kExtendedBootSignature = 0x29;
// What the CHS fields of a partition entry can hold.
constexpr uint32_t kChsMaxSector = 63;
constexpr uint32_t kChsMaxHead = 254;
constexpr uint32_t kChsMaxCylinder = 1023;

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

// The CHS bytes of an address that CHS cannot hold (a geometry of more than 63 sectors per
// track, or a cylinder beyond 1023) are cylinder 1023, head 254, sector 63: bytes FE FF FF, the
// usual mark that sends readers to the LBA fields, which always hold the partition's place.
void putBeyondChs(uint8_t* head) {
    head[0] = 0xFE;
    head[1] = 0xFF;
    head[2] = 0xFF;
}

}  // namespace

void FillMasterBootRecord(uint8_t* mbr, const VolumeGeometry& g, bool active) {
    // The cylinder size comes from the key's capacity; the partition's own length only decides
    // the end head, so a shortened partition keeps the key's cylinder count.
    const uint32_t perHead = g.totalSectors / g.heads;
    const uint32_t lastCylinder = perHead / g.sectorsPerTrack - 1;
    namespace pe = record::entry;
    uint8_t* e = mbr + record::kPartitionEntry;
    e[pe::kBootIndicator] = active ? 0x80 : 0x00;
    e[pe::kType] = PartitionType(g.partitionSectors);
    const uint32_t endHead = g.partitionSectors / perHead;
    if (g.sectorsPerTrack > kChsMaxSector) {
        putBeyondChs(e + pe::kStartHead);
    } else {
        e[pe::kStartHead] = static_cast<uint8_t>(g.startSector / perHead + 1);
        e[pe::kStartSector] = 1;
        e[pe::kStartCylinder] = 0;
    }
    if (g.sectorsPerTrack > kChsMaxSector || lastCylinder > kChsMaxCylinder ||
        endHead > kChsMaxHead) {
        putBeyondChs(e + pe::kEndHead);
    } else {
        e[pe::kEndHead] = static_cast<uint8_t>(endHead);
        e[pe::kEndSector] =
            static_cast<uint8_t>(g.sectorsPerTrack | ((lastCylinder >> 2) & 0xC0));
        e[pe::kEndCylinder] = static_cast<uint8_t>(lastCylinder & 0xFF);
    }
    le::put32(e + pe::kFirstSector, g.startSector);
    le::put32(e + pe::kSectorCount, g.partitionSectors);
    std::memset(e + record::kPartitionEntrySize, 0,
                (record::kPartitionEntryCount - 1) * record::kPartitionEntrySize);
    putSignature(mbr);
}

void FillBootSector(uint8_t* bs, const VolumeGeometry& g, bool builtIn, const uint8_t* label,
                    uint32_t serial) {
    namespace f = record::boot;
    if (builtIn) {
        bs[f::kJump] = 0xEB;
        bs[f::kJump + 1] = 0x3C;
        bs[f::kJump + 2] = 0x90;
        putFormatted(bs + f::kOemName, f::kOemNameSize, "TSN%.2d.%.2d", 1, 1);
        bs[f::kMedia] = fat::kMediaFixedDisk;
        bs[f::kDriveNumber] = kFirstFixedDisk;
        bs[f::kReserved] = 0;
        bs[f::kExtendedSignature] = kExtendedBootSignature;
    }
    le::put16(bs + f::kBytesPerSector, fat::kSectorSize);
    bs[f::kSectorsPerCluster] = g.sectorsPerCluster;
    le::put16(bs + f::kReservedSectors, fat::kReservedSectors);
    bs[f::kFatCount] = fat::kFatCount;
    le::put16(bs + f::kRootEntries, fat::kRootEntries);
    le::put16(bs + f::kSectorsPerFat, g.fatSectors);
    le::put16(bs + f::kSectorsPerTrack, g.sectorsPerTrack);
    le::put16(bs + f::kHeads, g.heads);
    le::put32(bs + f::kHiddenSectors, g.startSector);
    const bool small = g.partitionSectors <= 0xFFFF;
    le::put16(bs + f::kTotalSectors16, small ? static_cast<uint16_t>(g.partitionSectors) : 0);
    le::put32(bs + f::kTotalSectors32, small ? 0 : g.partitionSectors);
    le::put32(bs + f::kVolumeSerial, serial);
    // The label as the request holds it: a short one is followed by zero bytes, not blanks.
    if (label[0] != 0) {
        std::memcpy(bs + f::kVolumeLabel, label, f::kVolumeLabelSize);
    } else {
        std::memset(bs + f::kVolumeLabel, 0, f::kVolumeLabelSize);
    }
    putFormatted(bs + f::kFileSystemType, f::kFileSystemTypeSize, "FAT%d   ",
                 static_cast<int>(g.fatBits));
    putSignature(bs);
}

uint32_t DrawVolumeSerial(std::time_t now) {
    std::srand(static_cast<unsigned>(now & 0xFF));
    const uint32_t a = static_cast<uint32_t>(std::rand());
    const uint32_t b = static_cast<uint32_t>(std::rand());
    return (b << 16) | (a & 0xFFFF);
}

}  // namespace sdk
