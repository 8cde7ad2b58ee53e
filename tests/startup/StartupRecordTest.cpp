// The start-up disk's boot record after our engine has filled it in: the jump, the OEM name and
// the boot code of BIN 214 are kept byte for byte; the parameter block, serial number, label and
// file system type are the volume's; the partition entry carries the request's type.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "common/ScratchFolder.h"
#include "StartupKey.h"
#include "sdk/format/BootRecords.h"
#include "sdk/format/OnDiskFields.h"

namespace startup_test {
namespace {

namespace f = sdk::record::boot;
namespace pe = sdk::record::entry;
constexpr size_t kEntry = sdk::record::kPartitionEntry;

using zdtest::ScratchFolder;

class StartupRecord : public ::testing::TestWithParam<KeyCase> {};

TEST_P(StartupRecord, KeepsTheBootCodeAndFillsInTheVolume) {
    const KeyCase& c = GetParam();
    ScratchFolder folder;
    StartupKey key(folder / "key.img", c);
    ASSERT_TRUE(key.format());
    ASSERT_EQ(key.partitionStart(), c.startSector);
    const Sector bs = key.sector(c.startSector);
    const std::vector<uint8_t> record = resourceBytes("BIN", 214);
    ASSERT_EQ(record.size(), 512u);

    // Kept: jump, OEM name, boot code, messages and signature.
    EXPECT_EQ(std::string(bs.begin(), bs.begin() + 11), std::string("\xEB\x3C\x90QOR  7.0"));
    EXPECT_TRUE(std::equal(bs.begin(), bs.begin() + 11, record.begin()));
    EXPECT_TRUE(std::equal(bs.begin() + f::kBootCode, bs.end(), record.begin() + 0x3E))
        << "bytes 0x3E-0x1FF differ from BIN 214";
    EXPECT_EQ(bs[0x15], 0xF8);  // media, drive number and extended signature stay the record's
    EXPECT_EQ(bs[f::kDriveNumber], 0x80);
    EXPECT_EQ(bs[f::kExtendedSignature], 0x29);

    // Filled in: the volume's parameters.
    EXPECT_EQ(get16(bs, f::kBytesPerSector), 512);
    EXPECT_EQ(bs[f::kSectorsPerCluster], c.sectorsPerCluster);
    EXPECT_EQ(get16(bs, f::kReservedSectors), 1);
    EXPECT_EQ(bs[f::kFatCount], 2);
    EXPECT_EQ(get16(bs, f::kRootEntries), 512);
    EXPECT_NE(get16(bs, f::kSectorsPerFat), 0);
    EXPECT_EQ(get16(bs, f::kSectorsPerTrack), c.sectorsPerTrack);
    EXPECT_EQ(get16(bs, f::kHeads), c.heads);
    EXPECT_EQ(get32(bs, f::kHiddenSectors), c.startSector);
    const bool small = c.partitionSectors <= 0xFFFF;
    EXPECT_EQ(get16(bs, f::kTotalSectors16), small ? c.partitionSectors : 0);
    EXPECT_EQ(get32(bs, f::kTotalSectors32), small ? 0 : c.partitionSectors);
    bool drawnThen = false;
    for (std::time_t t = key.formatStarted(); t <= key.formatEnded(); ++t) {
        drawnThen = drawnThen || get32(bs, f::kVolumeSerial) == sdk::DrawVolumeSerial(t);
    }
    EXPECT_TRUE(drawnThen) << "serial " << std::hex << get32(bs, f::kVolumeSerial);
    EXPECT_EQ(std::string(bs.begin() + f::kVolumeLabel, bs.begin() + f::kFileSystemType),
              std::string(11, '\0'))
        << "the bootable request carries no label";
    EXPECT_EQ(std::string(bs.begin() + f::kFileSystemType, bs.begin() + f::kBootCode),
              c.fatBits == 12 ? "FAT12   " : "FAT16   ");

    const Sector mbr = key.sector(0);
    EXPECT_EQ(mbr[kEntry + pe::kBootIndicator], 0x80) << "the partition is active";
    EXPECT_EQ(mbr[kEntry + pe::kType], c.partitionType);
    EXPECT_EQ(get32(mbr, kEntry + pe::kSectorCount), c.partitionSectors);
}

// The type on the key is the request's doing: without its hook the engine keeps its own.
TEST_P(StartupRecord, EngineAloneKeepsItsPartitionType) {
    const KeyCase& c = GetParam();
    ScratchFolder folder;
    StartupKey key(folder / "key.img", c);
    ASSERT_TRUE(key.format(false));
    EXPECT_EQ(key.sector(0)[kEntry + pe::kType], c.engineType);
}

INSTANTIATE_TEST_SUITE_P(Keys, StartupRecord,
                         ::testing::Values(key64MiB(), key8MiB(), key32MiB6x32(), key256MiB(),
                                           key512MiB()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace startup_test
