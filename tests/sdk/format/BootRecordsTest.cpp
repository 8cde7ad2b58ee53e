// Filling the partition entry and the boot sector's fields from the geometry.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "FormatTestSupport.h"
#include "sdk/format/BootRecords.h"
#include "sdk/format/VolumeGeometry.h"
#include "sdk/format/OnDiskFields.h"

namespace {

namespace f = sdk::record::boot;
namespace pe = sdk::record::entry;
// Offset of the first partition entry within the boot record.
constexpr size_t kEntry = sdk::record::kPartitionEntry;

using fmt_test::Get16;
using fmt_test::Get32;
using fmt_test::Sector;

// Geometry the tests start from: 16 heads by 63 sectors makes 1008 sectors a cylinder, and 250000
// sectors less a first track of 63 leaves 249937 for the partition.
sdk::VolumeGeometry workedExample() {
    sdk::VolumeGeometry g;
    g.heads = 16;
    g.sectorsPerTrack = 63;
    g.startSector = 63;
    g.totalSectors = 250000;
    g.partitionSectors = 249937;
    g.fatBits = 16;
    g.sectorsPerCluster = 8;
    g.fatSectors = 122;
    return g;
}

TEST(BootRecords, PartitionEntryOfTheWorkedExample) {
    Sector mbr;
    mbr.fill(0xCC);
    // Filled over 0xCC so that bytes the function leaves alone stay visible; true marks the
    // partition bootable.
    sdk::FillMasterBootRecord(mbr.data(), workedExample(), true);
    const uint8_t entry[16] = {0x80, 1, 1, 0, 0x06, 15, 63, 247,
                               63,   0, 0, 0, 0x51, 0xD0, 0x03, 0x00};
    EXPECT_EQ(std::memcmp(mbr.data() + kEntry, entry, 16), 0);
    // The 48 bytes before the signature are the other three 16-byte entries, all zeroed.
    for (size_t i = 0x1CE; i < 0x1FE; ++i) ASSERT_EQ(mbr[i], 0) << i;
    EXPECT_EQ(mbr[0x1FE], 0x55);
    EXPECT_EQ(mbr[0x1FF], 0xAA);
    EXPECT_EQ(mbr[0x1BD], 0xCC) << "the loader bytes are not the entry's business";

    // Refilled with false, and only the boot indicator is expected to change, to zero.
    sdk::FillMasterBootRecord(mbr.data(), workedExample(), false);
    EXPECT_EQ(mbr[kEntry + pe::kBootIndicator], 0x00);
}

TEST(BootRecords, CylinderBitsAboveEightGoToTheEndSectorByte) {
    sdk::VolumeGeometry g = workedExample();
    g.heads = 255;
    g.totalSectors = 255 * 63 * 1000;  // 1000 cylinders: the last is 999 = 0x3E7
    g.partitionSectors = g.totalSectors - 63;
    Sector mbr{};
    sdk::FillMasterBootRecord(mbr.data(), g, true);
    // Cylinder 999 needs ten bits. Its top two bits, 0x300 shifted right by two to 0xC0, go above
    // sector 63 in the end sector byte, and the low eight go to the cylinder byte.
    EXPECT_EQ(mbr[kEntry + pe::kEndSector], 63 | 0xC0);
    EXPECT_EQ(mbr[kEntry + pe::kEndCylinder], 0xE7);
    // The end head is the last head, 255 minus 1.
    EXPECT_EQ(mbr[kEntry + pe::kEndHead], 254);
}

TEST(BootRecords, ShortenedPartitionKeepsTheKeysCylinders) {
    sdk::VolumeGeometry g = workedExample();
    g.heads = 255;
    g.totalSectors = 8388608;
    g.partitionSectors = 2097344;
    Sector mbr{};
    sdk::FillMasterBootRecord(mbr.data(), g, true);
    const uint32_t perHead = 8388608 / 255;         // 32,896
    const uint32_t lastCylinder = perHead / 63 - 1;  // 521
    EXPECT_EQ(mbr[kEntry + pe::kType], 0x0E);
    // The end head is the partition's size counted in the whole key's per-head steps: 2097344 /
    // 32896 gives 63. The cylinder bytes keep the key's last cylinder, 521, so 0x80 joins sector
    // 63 and the cylinder byte holds 0x09.
    EXPECT_EQ(mbr[kEntry + pe::kEndHead], 2097344 / perHead);
    EXPECT_EQ(mbr[kEntry + pe::kEndSector], 63 | ((lastCylinder >> 2) & 0xC0));
    EXPECT_EQ(mbr[kEntry + pe::kEndCylinder], lastCylinder & 0xFF);
    EXPECT_EQ(Get32(mbr, kEntry + pe::kSectorCount), 2097344u);
}

// A geometry CHS cannot describe: the CHS bytes it cannot hold read cylinder 1023, head 254,
// sector 63 (FE FF FF); those it can hold, and the LBA fields, are as ever.
TEST(BootRecords, AddressesChsCannotHoldAreMarkedBeyondIt) {
    // Each case is a geometry plus whether the start and end CHS triples should read the
    // beyond-range marker.
    struct Case {
        const char* why;
        uint8_t heads;
        uint16_t sectorsPerTrack;
        uint32_t totalSectors;
        bool startBeyond;
        bool endBeyond;
    };
    // A sector field holds 1 to 63, so 64 and 255 sectors per track mark both ends. With 1025
    // cylinders the last is 1024, past 1023, so only the end is marked.
    const Case cases[] = {
        {"63 sectors per track, 1000 cylinders", 255, 63, 255 * 63 * 1000, false, false},
        {"64 sectors per track", 16, 64, 16 * 64 * 200, true, true},
        {"255 sectors per track", 4, 255, 4 * 255 * 300, true, true},
        {"1025 cylinders", 16, 63, 16 * 63 * 1025, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        sdk::VolumeGeometry g = workedExample();
        g.heads = c.heads;
        g.sectorsPerTrack = c.sectorsPerTrack;
        // The partition starts one track in, so its first sector equals the sectors per track.
        g.startSector = c.sectorsPerTrack;
        g.totalSectors = c.totalSectors;
        g.partitionSectors = c.totalSectors - c.sectorsPerTrack;
        Sector mbr{};
        sdk::FillMasterBootRecord(mbr.data(), g, true);
        const uint8_t* e = mbr.data() + kEntry;
        // Reads the three CHS bytes from the head byte onward.
        const auto beyond = [](const uint8_t* chs) {
            return chs[0] == 0xFE && chs[1] == 0xFF && chs[2] == 0xFF;
        };
        EXPECT_EQ(beyond(e + pe::kStartHead), c.startBeyond);
        EXPECT_EQ(beyond(e + pe::kEndHead), c.endBeyond);
        // Where a triple fits, the start is sector 1 and the end's low six bits hold the track's
        // last sector.
        if (!c.startBeyond) {
            EXPECT_EQ(e[pe::kStartSector], 1);
        }
        if (!c.endBeyond) {
            EXPECT_EQ(e[pe::kEndSector] & 0x3F, c.sectorsPerTrack);
        }
        EXPECT_EQ(e[pe::kBootIndicator], 0x80);
        // The LBA fields hold whether or not the marker is used.
        EXPECT_EQ(Get32(mbr, kEntry + pe::kFirstSector), c.sectorsPerTrack);
        EXPECT_EQ(Get32(mbr, kEntry + pe::kSectorCount), g.partitionSectors);
    }
}

TEST(BootRecords, BuiltInBootSectorGetsEveryField) {
    Sector bs;
    bs.fill(0xCC);
    uint8_t label[11] = {'A', 'B'};
    // The built-in path (true) writes the identity bytes and every geometry field from the
    // arguments, leaving the boot code as filled.
    sdk::FillBootSector(bs.data(), workedExample(), true, label, 0x12345678);
    EXPECT_EQ(std::string(bs.begin(), bs.begin() + 11), "\xEB\x3C\x90TSN01.01");
    EXPECT_EQ(Get16(bs, f::kBytesPerSector), 512);
    EXPECT_EQ(bs[f::kSectorsPerCluster], 8);
    EXPECT_EQ(Get16(bs, f::kReservedSectors), 1);
    EXPECT_EQ(bs[f::kFatCount], 2);
    EXPECT_EQ(Get16(bs, f::kRootEntries), 512);
    EXPECT_EQ(Get16(bs, f::kTotalSectors16), 0);
    EXPECT_EQ(bs[0x15], 0xF8);
    EXPECT_EQ(Get16(bs, f::kSectorsPerFat), 122);
    EXPECT_EQ(Get16(bs, f::kSectorsPerTrack), 63);
    EXPECT_EQ(Get16(bs, f::kHeads), 16);
    // The hidden sectors equal the partition start, 63; 249937 exceeds 65535, so the count sits in
    // the 32-bit field and the 16-bit field is 0.
    EXPECT_EQ(Get32(bs, f::kHiddenSectors), 63u);
    EXPECT_EQ(Get32(bs, f::kTotalSectors32), 249937u);
    EXPECT_EQ(bs[f::kDriveNumber], 0x80);
    EXPECT_EQ(bs[f::kReserved], 0);
    EXPECT_EQ(bs[f::kExtendedSignature], 0x29);
    EXPECT_EQ(Get32(bs, f::kVolumeSerial), 0x12345678u);
    // The two-byte label is zero-padded to eleven bytes.
    EXPECT_EQ(std::memcmp(bs.data() + f::kVolumeLabel, "AB\0\0\0\0\0\0\0\0\0", 11), 0);
    EXPECT_EQ(std::string(bs.begin() + f::kFileSystemType, bs.begin() + f::kBootCode), "FAT16   ");
    EXPECT_EQ(bs[f::kBootCode], 0xCC) << "the loader is left alone";
    EXPECT_EQ(bs[sdk::record::kSignature], 0x55);
    EXPECT_EQ(bs[0x1FF], 0xAA);
}

TEST(BootRecords, SuppliedBootSectorKeepsItsIdentity) {
    Sector bs{};
    std::memcpy(bs.data(), "\xEB\x58\x90MYOEM123", 11);
    bs[0x15] = 0xF0;
    bs[f::kDriveNumber] = 0x00;
    bs[f::kExtendedSignature] = 0x28;
    std::memcpy(bs.data() + f::kVolumeLabel, "OLD LABEL  FAT32   ", 19);
    const uint8_t noLabel[11] = {};
    sdk::VolumeGeometry g = workedExample();
    g.fatBits = 12;
    // With false, the supplied jump and OEM bytes, the byte at 0x15, the drive number and the
    // extended signature stay. The geometry, serial, label and file system type are rewritten, and
    // fatBits 12 gives FAT12.
    sdk::FillBootSector(bs.data(), g, false, noLabel, 1);
    EXPECT_EQ(std::string(bs.begin(), bs.begin() + 11), "\xEB\x58\x90MYOEM123");
    EXPECT_EQ(bs[0x15], 0xF0);
    EXPECT_EQ(bs[f::kDriveNumber], 0x00);
    EXPECT_EQ(bs[f::kExtendedSignature], 0x28);
    EXPECT_EQ(bs[f::kSectorsPerCluster], 8);
    EXPECT_EQ(Get16(bs, f::kSectorsPerFat), 122);
    EXPECT_EQ(Get32(bs, f::kVolumeSerial), 1u);
    EXPECT_EQ(std::memcmp(bs.data() + f::kVolumeLabel, std::string(11, '\0').data(), 11), 0);
    EXPECT_EQ(std::string(bs.begin() + f::kFileSystemType, bs.begin() + f::kBootCode), "FAT12   ");
}

TEST(BootRecords, TotalSectorsFieldBySize) {
    const uint8_t label[11] = {};
    // 65535 is the largest count the 16-bit field holds; one more moves the count to the 32-bit
    // field and zeroes the 16-bit one.
    for (const uint32_t p : {65535u, 65536u}) {
        sdk::VolumeGeometry g = workedExample();
        g.partitionSectors = p;
        Sector bs{};
        sdk::FillBootSector(bs.data(), g, true, label, 0);
        EXPECT_EQ(Get16(bs, f::kTotalSectors16), p <= 65535 ? p : 0u) << p;
        EXPECT_EQ(Get32(bs, f::kTotalSectors32), p <= 65535 ? 0u : p) << p;
    }
}

TEST(BootRecords, SerialComesFromTheGeneratorSeededWithTheTimesLowByte) {
    const std::time_t t = 1700000123;
    // Reproduces the draw: seeded with the time's low byte, the first rand call gives the low half
    // and the second gives the high half.
    std::srand(static_cast<unsigned>(t & 0xFF));
    const uint32_t a = static_cast<uint32_t>(std::rand());
    const uint32_t b = static_cast<uint32_t>(std::rand());
    EXPECT_EQ(sdk::DrawVolumeSerial(t), (b << 16) | (a & 0xFFFF));
    // Adding 256 keeps the low byte and so the serial; adding 1 changes the seed.
    EXPECT_EQ(sdk::DrawVolumeSerial(t + 256), sdk::DrawVolumeSerial(t));
    EXPECT_NE(sdk::DrawVolumeSerial(t + 1), sdk::DrawVolumeSerial(t));
}

}  // namespace
