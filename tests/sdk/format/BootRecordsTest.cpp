// Filling the partition entry and the boot sector's fields from the geometry.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "FormatTestSupport.h"
#include "sdk/format/BootRecords.h"
#include "sdk/format/VolumeGeometry.h"

namespace {

using fmt_test::Get16;
using fmt_test::Get32;
using fmt_test::Sector;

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
    sdk::FillMasterBootRecord(mbr.data(), workedExample(), true);
    const uint8_t entry[16] = {0x80, 1, 1, 0, 0x06, 15, 63, 247,
                               63,   0, 0, 0, 0x51, 0xD0, 0x03, 0x00};
    EXPECT_EQ(std::memcmp(mbr.data() + 0x1BE, entry, 16), 0);
    for (size_t i = 0x1CE; i < 0x1FE; ++i) ASSERT_EQ(mbr[i], 0) << i;
    EXPECT_EQ(mbr[0x1FE], 0x55);
    EXPECT_EQ(mbr[0x1FF], 0xAA);
    EXPECT_EQ(mbr[0x1BD], 0xCC) << "the loader bytes are not the entry's business";

    sdk::FillMasterBootRecord(mbr.data(), workedExample(), false);
    EXPECT_EQ(mbr[0x1BE], 0x00);
}

TEST(BootRecords, CylinderBitsAboveEightGoToTheEndSectorByte) {
    sdk::VolumeGeometry g = workedExample();
    g.heads = 255;
    g.totalSectors = 255 * 63 * 1000;  // 1000 cylinders: the last is 999 = 0x3E7
    g.partitionSectors = g.totalSectors - 63;
    Sector mbr{};
    sdk::FillMasterBootRecord(mbr.data(), g, true);
    EXPECT_EQ(mbr[0x1BE + 6], 63 | 0xC0);
    EXPECT_EQ(mbr[0x1BE + 7], 0xE7);
    EXPECT_EQ(mbr[0x1BE + 5], 254);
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
    EXPECT_EQ(mbr[0x1BE + 4], 0x0E);
    EXPECT_EQ(mbr[0x1BE + 5], 2097344 / perHead);
    EXPECT_EQ(mbr[0x1BE + 6], 63 | ((lastCylinder >> 2) & 0xC0));
    EXPECT_EQ(mbr[0x1BE + 7], lastCylinder & 0xFF);
    EXPECT_EQ(Get32(mbr, 0x1BE + 12), 2097344u);
}

TEST(BootRecords, BuiltInBootSectorGetsEveryField) {
    Sector bs;
    bs.fill(0xCC);
    uint8_t label[11] = {'A', 'B'};
    sdk::FillBootSector(bs.data(), workedExample(), true, label, 0x12345678);
    EXPECT_EQ(std::string(bs.begin(), bs.begin() + 11), "\xEB\x3C\x90TSN01.01");
    EXPECT_EQ(Get16(bs, 0x0B), 512);
    EXPECT_EQ(bs[0x0D], 8);
    EXPECT_EQ(Get16(bs, 0x0E), 1);
    EXPECT_EQ(bs[0x10], 2);
    EXPECT_EQ(Get16(bs, 0x11), 512);
    EXPECT_EQ(Get16(bs, 0x13), 0);
    EXPECT_EQ(bs[0x15], 0xF8);
    EXPECT_EQ(Get16(bs, 0x16), 122);
    EXPECT_EQ(Get16(bs, 0x18), 63);
    EXPECT_EQ(Get16(bs, 0x1A), 16);
    EXPECT_EQ(Get32(bs, 0x1C), 63u);
    EXPECT_EQ(Get32(bs, 0x20), 249937u);
    EXPECT_EQ(bs[0x24], 0x80);
    EXPECT_EQ(bs[0x25], 0);
    EXPECT_EQ(bs[0x26], 0x29);
    EXPECT_EQ(Get32(bs, 0x27), 0x12345678u);
    EXPECT_EQ(std::memcmp(bs.data() + 0x2B, "AB\0\0\0\0\0\0\0\0\0", 11), 0);
    EXPECT_EQ(std::string(bs.begin() + 0x36, bs.begin() + 0x3E), "FAT16   ");
    EXPECT_EQ(bs[0x3E], 0xCC) << "the loader is left alone";
    EXPECT_EQ(bs[0x1FE], 0x55);
    EXPECT_EQ(bs[0x1FF], 0xAA);
}

TEST(BootRecords, SuppliedBootSectorKeepsItsIdentity) {
    Sector bs{};
    std::memcpy(bs.data(), "\xEB\x58\x90MYOEM123", 11);
    bs[0x15] = 0xF0;
    bs[0x24] = 0x00;
    bs[0x26] = 0x28;
    std::memcpy(bs.data() + 0x2B, "OLD LABEL  FAT32   ", 19);
    const uint8_t noLabel[11] = {};
    sdk::VolumeGeometry g = workedExample();
    g.fatBits = 12;
    sdk::FillBootSector(bs.data(), g, false, noLabel, 1);
    EXPECT_EQ(std::string(bs.begin(), bs.begin() + 11), "\xEB\x58\x90MYOEM123");
    EXPECT_EQ(bs[0x15], 0xF0);
    EXPECT_EQ(bs[0x24], 0x00);
    EXPECT_EQ(bs[0x26], 0x28);
    EXPECT_EQ(bs[0x0D], 8);
    EXPECT_EQ(Get16(bs, 0x16), 122);
    EXPECT_EQ(Get32(bs, 0x27), 1u);
    EXPECT_EQ(std::memcmp(bs.data() + 0x2B, std::string(11, '\0').data(), 11), 0);
    EXPECT_EQ(std::string(bs.begin() + 0x36, bs.begin() + 0x3E), "FAT12   ");
}

TEST(BootRecords, TotalSectorsFieldBySize) {
    const uint8_t label[11] = {};
    for (const uint32_t p : {65535u, 65536u}) {
        sdk::VolumeGeometry g = workedExample();
        g.partitionSectors = p;
        Sector bs{};
        sdk::FillBootSector(bs.data(), g, true, label, 0);
        EXPECT_EQ(Get16(bs, 0x13), p <= 65535 ? p : 0u) << p;
        EXPECT_EQ(Get32(bs, 0x20), p <= 65535 ? 0u : p) << p;
    }
}

TEST(BootRecords, SerialComesFromTheGeneratorSeededWithTheTimesLowByte) {
    const std::time_t t = 1700000123;
    std::srand(static_cast<unsigned>(t & 0xFF));
    const uint32_t a = static_cast<uint32_t>(std::rand());
    const uint32_t b = static_cast<uint32_t>(std::rand());
    EXPECT_EQ(sdk::DrawVolumeSerial(t), (b << 16) | (a & 0xFFFF));
    EXPECT_EQ(sdk::DrawVolumeSerial(t + 256), sdk::DrawVolumeSerial(t));
    EXPECT_NE(sdk::DrawVolumeSerial(t + 1), sdk::DrawVolumeSerial(t));
}

}  // namespace
