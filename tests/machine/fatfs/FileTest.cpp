// Files on a key's FAT volume, written and read through the volume and checked by the host's
// tools: mtools reads the bytes, attributes and order back, fsck.fat finds nothing to mend.
#include <gtest/gtest.h>

#include "FatImage.h"
#include "VolumeOps.h"
#include "machine/fatfs/FatLayout.h"
#include "os/Clock.h"

using namespace fattest;
using machine::fat::FatLayout;

namespace {

const ImageSpec kFat16{65536, 63, 16, 4, 512, "Fat16"};
const ImageSpec kSmallFat12{2880, 0, 12, 2, 16, "SmallFat12"};
const ImageSpec kFat12{4096, 32, 12, 1, 512, "Fat12"};

class FatFiles : public ::testing::Test {
protected:
    void SetUp() override {
        if (!haveTools()) GTEST_SKIP() << "dosfstools, sfdisk or mtools missing";
    }
    // The image with its files added by mtools, then mounted.
    void make(const ImageSpec& spec, const std::vector<std::pair<std::string, Bytes>>& files = {}) {
        ASSERT_TRUE(image_.create(spec));
        for (const auto& [name, data] : files) ASSERT_TRUE(image_.addFile(name, data));
        volume_ = image_.mount();
        ASSERT_TRUE(volume_->isMounted()) << volume_->mountProblem();
    }
    uint64_t freeBytes() {
        uint64_t free = 0;
        EXPECT_EQ(volume_->freeBytes(free), FatResult::Ok);
        return free;
    }
    uint32_t clusterBytes() {
        FatLayout layout;
        EXPECT_EQ(volume_->layout(layout), FatResult::Ok);
        return layout.clusterBytes();
    }

    FatImage image_;
    std::unique_ptr<FatVolume> volume_;
};

class FileLayouts : public FatFiles, public ::testing::WithParamInterface<ImageSpec> {};

}  // namespace

// Sizes around sector and cluster edges, written in uneven pieces, and one file spanning many
// clusters (on FAT12 its chain crosses the FAT's sector boundaries).
TEST_P(FileLayouts, WritesFilesThatOtherToolsReadBack) {
    make(GetParam());
    const size_t cluster = clusterBytes();
    const size_t big = std::min<size_t>(freeBytes() / 2, 3 << 20);
    const std::vector<size_t> sizes = {
        0, 1, 511, 512, 513, cluster - 1, cluster, cluster + 1, 3 * cluster + 7, big};
    std::vector<std::string> names;
    for (size_t i = 0; i < sizes.size(); ++i) {
        names.push_back("FILE" + std::to_string(i) + ".BIN");
        ASSERT_EQ(writeFile(*volume_, names[i], pattern(sizes[i], i), {1000, 511, 4096, 70000}),
                  FatResult::Ok)
            << names[i];
    }
    uint32_t used = 0, total = 0;
    ASSERT_TRUE(image_.fsck(&used, &total));
    EXPECT_EQ(freeBytes(), uint64_t{total - used} * cluster);
    EXPECT_EQ(image_.rootNames(), names);
    for (size_t i = 0; i < sizes.size(); ++i) {
        EXPECT_EQ(image_.fileBytes(names[i]), pattern(sizes[i], i)) << names[i];
        EXPECT_EQ(readFile(*volume_, names[i]), pattern(sizes[i], i)) << names[i];
    }
}

INSTANTIATE_TEST_SUITE_P(FatVolume, FileLayouts, ::testing::ValuesIn(standardLayouts()),
                         [](const auto& info) { return info.param.name; });

// The format job's sequence for a start-up disk: each system file created, written at once,
// its status read, hidden (time stamps left alone) and closed; then the label.
TEST_F(FatFiles, SystemFilesComeFirstHiddenThenTheLabel) {
    make(kFat16);
    const std::vector<std::pair<std::string, size_t>> files = {
        {"QORBIO.COM", 40100}, {"QORDOS.COM", 37001}, {"COMMAND.COM", 53022}};
    for (size_t i = 0; i < files.size(); ++i) {
        FileHandle file = 0;
        ASSERT_EQ(volume_->open(files[i].first, createForWriting(), file), FatResult::Ok);
        ASSERT_EQ(volume_->write(file, pattern(files[i].second, i)), FatResult::Ok);
        FileStatus status;
        ASSERT_EQ(volume_->status(file, status), FatResult::Ok);
        EXPECT_EQ(status.size, files[i].second);
        status.modificationTime = 0;
        status.attributes = 0x02;
        ASSERT_EQ(volume_->setStatus(files[i].first, status), FatResult::Ok);
        ASSERT_EQ(volume_->close(file), FatResult::Ok);
    }
    ASSERT_EQ(volume_->setLabel("Zuzu Key"), FatResult::Ok);

    ASSERT_TRUE(image_.fsck());
    EXPECT_EQ(image_.rootNames(),
              (std::vector<std::string>{"QORBIO.COM", "QORDOS.COM", "COMMAND.COM"}));
    for (size_t i = 0; i < files.size(); ++i) {
        EXPECT_EQ(image_.attributeLetters(files[i].first), "H") << files[i].first;
        EXPECT_EQ(image_.fileBytes(files[i].first), pattern(files[i].second, i)) << files[i].first;
    }
    EXPECT_EQ(image_.mtools("mlabel -s").text, " Volume label is ZUZU KEY   \n");
    // The label entry is the fourth entry of the root directory.
    FatLayout layout;
    ASSERT_EQ(volume_->layout(layout), FatResult::Ok);
    const Bytes fourth = image_.readAt((layout.volumeStart + layout.rootSector) * 512 + 3 * 32, 12);
    EXPECT_EQ(std::string(fourth.begin(), fourth.begin() + 11), "ZUZU KEY   ");
    EXPECT_EQ(fourth[11], 0x08);
}

// Re-creating a file frees its old clusters: fsck.fat finds no lost cluster and the space is
// free again; the file keeps its place in the directory.
TEST_F(FatFiles, RecreatingAFileFreesItsClusters) {
    make(kFat12, {{"BIG.BIN", pattern(300000, 1)}, {"AFTER.TXT", pattern(1500, 2)}});
    const uint64_t freeBefore = freeBytes();
    ASSERT_EQ(writeFile(*volume_, "BIG.BIN", pattern(10, 3)), FatResult::Ok);
    EXPECT_EQ(freeBytes(), freeBefore + (300000 / 512 + 1 - 1) * 512);
    uint32_t used = 0;
    ASSERT_TRUE(image_.fsck(&used));
    EXPECT_EQ(used, 1u + 3u);
    EXPECT_EQ(image_.fileBytes("BIG.BIN"), pattern(10, 3));
    EXPECT_EQ(image_.fileBytes("AFTER.TXT"), pattern(1500, 2));
    EXPECT_EQ(image_.rootNames(), (std::vector<std::string>{"BIG.BIN", "AFTER.TXT"}));

    ASSERT_EQ(writeFile(*volume_, "AFTER.TXT", {}), FatResult::Ok);  // emptied, no cluster
    ASSERT_TRUE(image_.fsck(&used));
    EXPECT_EQ(used, 1u);
    EXPECT_EQ(image_.fileBytes("AFTER.TXT"), Bytes{});
}

// A write that does not fit is refused whole: the file and the free space stay as they were.
TEST_F(FatFiles, AFullVolumeRefusesTheWriteAndStaysConsistent) {
    make(kSmallFat12);
    const uint64_t free = freeBytes();
    EXPECT_EQ(writeFile(*volume_, "TOOBIG.BIN", pattern(free + 1, 1)), FatResult::DiskFull);
    EXPECT_EQ(freeBytes(), free);
    ASSERT_TRUE(image_.fsck());
    EXPECT_EQ(image_.fileBytes("TOOBIG.BIN"), Bytes{});

    const Bytes data = pattern(free, 2);
    FileHandle file = 0;
    ASSERT_EQ(volume_->open("FILL.BIN", createForWriting(), file), FatResult::Ok);
    ASSERT_EQ(volume_->write(file, std::span(data).first(5000)), FatResult::Ok);
    ASSERT_EQ(volume_->write(file, std::span(data).subspan(5000)), FatResult::Ok);
    EXPECT_EQ(freeBytes(), 0u);
    EXPECT_EQ(volume_->write(file, pattern(1, 3)), FatResult::DiskFull);
    ASSERT_EQ(volume_->close(file), FatResult::Ok);
    EXPECT_EQ(writeFile(*volume_, "MORE.BIN", pattern(1, 4)), FatResult::DiskFull);

    uint32_t used = 0, total = 0;
    ASSERT_TRUE(image_.fsck(&used, &total));
    EXPECT_EQ(used, total);
    EXPECT_EQ(image_.fileBytes("FILL.BIN"), data);
    EXPECT_EQ(image_.fileBytes("MORE.BIN"), Bytes{});
}

// A root directory of 20 entries ends inside its second sector: the slots after its end are
// not used (fsck.fat would find the clusters of a file there lost).
TEST_F(FatFiles, AFullRootDirectoryRefusesNewEntries) {
    ASSERT_TRUE(image_.create({2880, 0, 12, 2, 32, "TwoRootSectors"}));
    image_.writeAt(0x11, {20, 0});
    volume_ = image_.mount();
    FatLayout layout;
    ASSERT_EQ(volume_->layout(layout), FatResult::Ok);
    ASSERT_EQ(layout.rootEntries, 20u);
    ASSERT_EQ(layout.rootSectors, 2u);
    for (int i = 0; i < 20; ++i)
        ASSERT_EQ(writeFile(*volume_, "F" + std::to_string(i), pattern(100, i)), FatResult::Ok);
    EXPECT_EQ(writeFile(*volume_, "ONEMORE", pattern(100, 99)), FatResult::DirectoryFull);
    EXPECT_EQ(volume_->setLabel("FULL"), FatResult::DirectoryFull);
    EXPECT_EQ(writeFile(*volume_, "F3", pattern(200, 3)),
              FatResult::Ok);  // existing files still change
    int exitCode = 0;
    EXPECT_EQ(image_.fsckRemarks(exitCode),  // its only remark is about the volume as made
              std::vector<std::string>{
                  "Root directory (20 entries) doesn't span an integral number of sectors."});
    // mtools takes such a root directory as one sector long, so the volume reads it back.
    EXPECT_EQ(readFile(*volume_, "F3"), pattern(200, 3));
}

TEST_F(FatFiles, NamesMustBe83) {
    make(kFat16);
    for (const char* name :
         {"",    ".",    "..",  "A..B", "TOOLONGNM.TXT", "A.TOOL",       "A B",  "A*",  "A?",
          "A:B", "A\"B", "A.",  ".TXT", "A\\",           "\\",           "A+B",  "A,B", "A;B",
          "A=B", "A[B]", "A<B", "A>B",  "A|B",           "\xC3\x84.TXT", "A\x01"}) {
        FileHandle file = 0;
        EXPECT_EQ(volume_->open(name, createForWriting(), file), FatResult::InvalidName) << name;
    }
    EXPECT_TRUE(image_.rootNames().empty());
    // Lower case is taken as upper case, and found either way.
    ASSERT_EQ(writeFile(*volume_, "readme.txt", pattern(3, 1)), FatResult::Ok);
    ASSERT_EQ(writeFile(*volume_, "\\{$}~!#%.&'@", pattern(4, 2)), FatResult::Ok);
    EXPECT_EQ(readFile(*volume_, "ReadMe.TXT"), pattern(3, 1));
    EXPECT_EQ(image_.rootNames(), (std::vector<std::string>{"README.TXT", "{$}~!#%.&'@"}));
    FileStatus status;
    EXPECT_EQ(volume_->status("NOSUCH.TXT", status), FatResult::FileNotFound);
}
