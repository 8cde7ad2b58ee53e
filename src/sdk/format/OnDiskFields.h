#pragma once
// Where each field of the two records the engine writes sits: the master boot record's partition
// table and the boot sector's parameter block. The engine and its tests name fields from here
// only, so a field's position is written down once.
#include <cstddef>

namespace sdk::record {

// Both records end with the same two signature bytes, 0x55 0xAA.
constexpr size_t kSignature = 0x1FE;

// Master boot record: the loader, then four 16-byte partition entries.
constexpr size_t kPartitionEntry = 0x1BE;  // the first entry
constexpr size_t kPartitionEntrySize = 16;
constexpr size_t kPartitionEntryCount = 4;

// Within one partition entry.
namespace entry {
constexpr size_t kBootIndicator = 0x00;  // 0x80 active, 0x00 not
constexpr size_t kStartHead = 0x01;
constexpr size_t kStartSector = 0x02;    // sector in bits 0-5, cylinder bits 8-9 in bits 6-7
constexpr size_t kStartCylinder = 0x03;  // cylinder bits 0-7
constexpr size_t kType = 0x04;
constexpr size_t kEndHead = 0x05;
constexpr size_t kEndSector = 0x06;
constexpr size_t kEndCylinder = 0x07;
constexpr size_t kFirstSector = 0x08;  // 32 bits, counted from the key's first sector
constexpr size_t kSectorCount = 0x0C;  // 32 bits
}  // namespace entry

// Boot sector.
namespace boot {
constexpr size_t kJump = 0x00;  // 3 bytes
constexpr size_t kOemName = 0x03;  // 8 bytes
constexpr size_t kOemNameSize = 8;
constexpr size_t kBytesPerSector = 0x0B;  // 16 bits
constexpr size_t kSectorsPerCluster = 0x0D;
constexpr size_t kReservedSectors = 0x0E;  // 16 bits
constexpr size_t kFatCount = 0x10;
constexpr size_t kRootEntries = 0x11;    // 16 bits
constexpr size_t kTotalSectors16 = 0x13;  // 16 bits; 0 when the count needs 32
constexpr size_t kMedia = 0x15;
constexpr size_t kSectorsPerFat = 0x16;   // 16 bits
constexpr size_t kSectorsPerTrack = 0x18;  // 16 bits
constexpr size_t kHeads = 0x1A;           // 16 bits
constexpr size_t kHiddenSectors = 0x1C;   // 32 bits: the partition's first sector
constexpr size_t kTotalSectors32 = 0x20;  // 32 bits; 0 when the 16-bit field holds the count
constexpr size_t kDriveNumber = 0x24;
constexpr size_t kReserved = 0x25;
constexpr size_t kExtendedSignature = 0x26;
constexpr size_t kVolumeSerial = 0x27;  // 32 bits
constexpr size_t kVolumeLabel = 0x2B;
constexpr size_t kVolumeLabelSize = 11;
constexpr size_t kFileSystemType = 0x36;
constexpr size_t kFileSystemTypeSize = 8;
constexpr size_t kBootCode = 0x3E;  // up to the signature
}  // namespace boot

}  // namespace sdk::record
