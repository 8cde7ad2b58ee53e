// A start-up disk made by the job on each Windows family, read back by fsck.fat and mtools and
// started in QEMU; and the plain format beside it.
#include "JobFixture.h"
#include "KeyImage.h"

#include <chrono>

#include "boot/harness/QemuMachine.h"
#include "bootutility/job/SystemFiles.h"
#include "os/Resources.h"

namespace jobtest {
namespace {

using namespace bootutility::job;
using namespace std::chrono_literals;

constexpr uint8_t kHidden = 0x02;
constexpr uint8_t kVolumeLabel = 0x08;
constexpr uint8_t kArchive = 0x20;

std::vector<uint8_t> resource(uint32_t id) {
    const auto bytes = os::findResource("BIN", id);
    return {bytes.begin(), bytes.end()};
}

// The root directory as a start-up disk leaves it: the three system files in the table's order,
// each whole and with these attributes, then the label.
void ExpectSystemFilesThenLabel(const KeyImage& key, uint8_t attributes) {
    const std::vector<RootEntry> root = key.rootEntries();
    ASSERT_EQ(root.size(), 4u);
    for (size_t i = 0; i < 3; ++i) {
        const SystemFileRow& row = kSystemFileTable[i];
        SCOPED_TRACE(row.name);
        EXPECT_EQ(root[i].name, directoryName(row.name));
        EXPECT_EQ(root[i].attributes, attributes);
        EXPECT_EQ(root[i].size, resource(row.resource).size());
        EXPECT_EQ(key.mtoolsFile(row.name), resource(row.resource));
    }
    EXPECT_EQ(root[3].name, "STARTUPKEY ");
    EXPECT_EQ(root[3].attributes, kVolumeLabel);
    EXPECT_EQ(key.mtoolsLabel(), "STARTUPKEY");
    EXPECT_TRUE(key.fsckAccepts("STARTUPKEY"));
}

class StartupDisk : public JobTest, public ::testing::WithParamInterface<Family> {
protected:
    void SetUp() override {
        if (!haveFatTools()) GTEST_SKIP() << "fsck.fat and mtools are needed";
    }
    KeyImage image() { return KeyImage(folder / "key.img"); }
};

TEST_P(StartupDisk, SystemFilesInOrderHiddenThenTheLabel) {
    KeySettings settings = keySettings(131072);
    start(GetParam(), settings);
    run(true, "STARTUPKEY");
    ASSERT_EQ(target.finals(), (std::vector<Posted>{{kReportDone, 0, 0, 0}}));

    const KeyImage key = image();
    EXPECT_EQ(key.bootIndicator(), 0x80);
    const Sector bs = key.bootSector();
    EXPECT_EQ(std::string(bs.begin() + 3, bs.begin() + 11), "QOR  7.0");  // BIN 214's own
    ExpectSystemFilesThenLabel(key, kHidden);  // neither system nor read-only nor archive
}

INSTANTIATE_TEST_SUITE_P(Families, StartupDisk,
                         ::testing::Values(Family::WinXP, Family::Win2000Sp2, Family::Win98,
                                           Family::Win98SE, Family::WinMe),
                         [](const auto& info) {
                             std::string name(machine::sim::familyInfo(info.param).name);
                             std::erase(name, ' ');
                             return name;
                         });

// A file whose attribute the system will not change stays visible; the files after it and the
// label are written all the same, and the run succeeds.
TEST_F(JobTest, FilesThatCannotBeHiddenAreWrittenAllTheSame) {
    if (!haveFatTools()) GTEST_SKIP() << "fsck.fat and mtools are needed";
    start(Family::WinXP, keySettings(131072));
    stack().failStatusChanges('E');
    run(true, "STARTUPKEY");
    ASSERT_EQ(target.finals(), (std::vector<Posted>{{kReportDone, 0, 0, 0}}));
    ExpectSystemFilesThenLabel(KeyImage(folder / "key.img"), kArchive);  // as created
    EXPECT_NE(capture.text().find("cannot hide"), std::string::npos) << capture.text();
}

TEST_F(JobTest, AStartupDiskStartsAPcToThePrompt) {
    ZD_SKIP_WITHOUT_QEMU();
    KeySettings settings = keySettings(131072);
    start(Family::WinXP, settings);
    run(true, "STARTUPKEY");
    ASSERT_EQ(target.finals(), (std::vector<Posted>{{kReportDone, 0, 0, 0}}));
    zdtest::QemuMachine pc({.image = folder / "key.img"});
    ASSERT_TRUE(pc.running()) << pc.error();
    EXPECT_TRUE(pc.waitForText("C:\\>", zdtest::kBootTimeout)) << pc.screen() << pc.log();
    ASSERT_TRUE(pc.type("dir\n"));
    EXPECT_TRUE(pc.waitForText("Volume in drive C is STARTUPKEY", 30s)) << pc.screen();
}

// 262,300 sectors: above 262,140 usable sectors the start-up disk's partition is type 6, where
// the engine by itself chooses 0x0E, as a plain format shows.
TEST_F(JobTest, ALargeStartupDiskHasPartitionTypeSix) {
    if (!haveFatTools()) GTEST_SKIP() << "fsck.fat and mtools are needed";
    start(Family::WinXP, keySettings(262300));
    run(true, "BOOT");
    ASSERT_EQ(target.finals(), (std::vector<Posted>{{kReportDone, 0, 0, 0}}));
    const KeyImage key(folder / "key.img");
    EXPECT_EQ(key.partitionType(), 6);
    EXPECT_EQ(key.rootEntries().size(), 4u);
    EXPECT_TRUE(key.fsckAccepts("BOOT"));
}

TEST_F(JobTest, APlainFormatKeepsTheEnginesTypeAndRecordAndWritesOnlyTheLabel) {
    if (!haveFatTools()) GTEST_SKIP() << "fsck.fat and mtools are needed";
    start(Family::WinXP, keySettings(262300));
    run(false, "PLAIN");
    ASSERT_EQ(target.finals(), (std::vector<Posted>{{kReportDone, 0, 0, 0}}));
    const KeyImage key(folder / "key.img");
    EXPECT_EQ(key.partitionType(), 0x0E);
    EXPECT_EQ(key.bootIndicator(), 0x00);
    const Sector bs = key.bootSector();
    EXPECT_NE(std::string(bs.begin() + 3, bs.begin() + 11), "QOR  7.0");  // the engine's own
    const auto root = key.rootEntries();
    ASSERT_EQ(root.size(), 1u);  // no system files: the label alone
    EXPECT_EQ(root[0].name, "PLAIN      ");
    EXPECT_EQ(root[0].attributes, kVolumeLabel);
    EXPECT_EQ(key.mtoolsLabel(), "PLAIN");
    EXPECT_TRUE(key.fsckAccepts("PLAIN"));
}

// An empty label gives no label entry at all: a blank one is no label fsck.fat accepts.
TEST_F(JobTest, APlainFormatWithoutALabelWritesNoLabelEntry) {
    if (!haveFatTools()) GTEST_SKIP() << "fsck.fat and mtools are needed";
    start(Family::WinXP, keySettings(65536));
    run(false, "");
    ASSERT_EQ(target.finals(), (std::vector<Posted>{{kReportDone, 0, 0, 0}}));
    const KeyImage key(folder / "key.img");
    EXPECT_TRUE(key.rootEntries().empty());
    EXPECT_TRUE(key.fsckAccepts(""));
}

// On the boards whose BIOS needs it, the start-up disk gets 6 heads and 32 sectors per track.
TEST_F(JobTest, TheAffectedBoardGetsSixHeadsAnd32SectorsPerTrack) {
    KeySettings settings = keySettings(65536);
    MachineDescription d(Family::WinXP);
    d.board = machine::sim::HostBoard::awardGbt();
    start(d, settings);
    run(true);
    ASSERT_EQ(target.finals(), (std::vector<Posted>{{kReportDone, 0, 0, 0}}));
    const Sector bs = KeyImage(folder / "key.img").bootSector();
    EXPECT_EQ(get16(bs, 0x18), 32u);  // sectors per track
    EXPECT_EQ(get16(bs, 0x1A), 6u);   // heads
}

TEST_F(JobTest, ALabelOutsideAsciiIsStoredInCodePage850) {
    KeySettings settings = keySettings(65536);
    settings.notReadyMsAfterFormatDone = 0;  // the system's label step finds the key ready
    start(Family::WinXP, settings);
    run(false, "Été");
    ASSERT_EQ(target.finals(), (std::vector<Posted>{{kReportDone, 0, 0, 0}}));
    const auto root = KeyImage(folder / "key.img").rootEntries();
    ASSERT_EQ(root.size(), 1u);
    EXPECT_EQ(root[0].name, "\x90T\x90        ");  // upper-cased by the volume, as DOS reads it
}

}  // namespace
}  // namespace jobtest
