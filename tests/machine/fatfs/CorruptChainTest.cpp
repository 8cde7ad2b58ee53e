// A corrupt FAT chain is reported, never followed: a loop, a link outside the data clusters, a
// free or bad cluster inside a chain, a chain shorter than its file. Nothing is changed on the
// key while the chain is broken.
#include <gtest/gtest.h>

#include "FatImage.h"
#include "VolumeOps.h"
#include "machine/fatfs/FatLayout.h"

using namespace fattest;
using machine::fat::FatLayout;

namespace {

// Offsets from first_ assume BROKEN.BIN's five clusters lie one after another, so first_+4 is its
// last cluster.
enum class Break {
    LastToFirst,
    SelfLoop,
    PastLastCluster,
    Reserved,
    Free,
    Bad,
    EndsEarly,
    FirstOutOfRange,
    FirstIsOne
};

struct Case {
    const char* name;
    Break how;
};

// Parameters are the FAT width, 12 or 16, and how to break the chain. SetUp builds an image
// holding two files, reads its layout, and records where BROKEN.BIN's chain starts.
class CorruptChain : public ::testing::TestWithParam<std::tuple<int, Case>> {
protected:
    void SetUp() override {
        if (!haveTools()) GTEST_SKIP() << "dosfstools, sfdisk or mtools missing";
        const int bits = std::get<0>(GetParam());
        ASSERT_TRUE(image_.create(bits == 12 ? ImageSpec{4096, 32, 12, 1, 512, "Fat12"}
                                             : ImageSpec{16384, 63, 16, 1, 512, "Fat16"}));
        ASSERT_TRUE(image_.addFile("BROKEN.BIN", pattern(5 * 512, 1)));
        ASSERT_TRUE(image_.addFile("SOUND.BIN", pattern(2 * 512, 2)));
        ASSERT_EQ(image_.mount()->layout(layout_), FatResult::Ok);
        const Bytes entry = image_.readAt(rootOffset(), 32);
        // Bytes 26 and 27 of a directory entry hold the first cluster, little-endian. BROKEN.BIN
        // was added first, so it is the first root entry.
        first_ = static_cast<uint32_t>(entry[26] | entry[27] << 8);
    }
    uint64_t rootOffset() const { return (layout_.volumeStart + layout_.rootSector) * 512; }
    // Writes one FAT entry in both FATs.
    void setFat(uint32_t cluster, uint32_t value) {
        for (uint32_t copy = 0; copy < layout_.fatCount; ++copy) {
            const uint64_t fat =
                (layout_.volumeStart + layout_.firstFatSector + copy * layout_.fatSectors) * 512;
            if (layout_.fatBits == 16) {
                image_.writeAt(fat + cluster * 2,
                               {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)});
                continue;
            }
            // A FAT12 entry is 12 bits at byte offset cluster*1.5. An even cluster takes the low
            // 12 bits of the 16-bit word there and an odd one the high 12, and the other entry's
            // nibble is kept. For example, cluster 5 sits at offset 7 in the high 12 bits.
            const uint64_t at = fat + cluster + cluster / 2;
            Bytes pair = image_.readAt(at, 2);
            uint16_t v = static_cast<uint16_t>(pair[0] | pair[1] << 8);
            v = cluster % 2 ? static_cast<uint16_t>((v & 0x000F) | value << 4)
                            : static_cast<uint16_t>((v & 0xF000) | (value & 0xFFF));
            image_.writeAt(at, {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)});
        }
    }
    void setFirstCluster(uint32_t value) {
        image_.writeAt(rootOffset() + 26,
                       {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)});
    }
    void breakChain(Break how) {
        // top is the all-ones end-of-chain marker. top-8 is the bad-cluster mark and top-0xF is
        // the first reserved value, such as 0xFF7 and 0xFF0 for FAT12.
        const uint32_t top = layout_.fatBits == 16 ? 0xFFFF : 0xFFF;
        switch (how) {
            // The last cluster points back to the first, making a loop through the whole file.
            case Break::LastToFirst: return setFat(first_ + 4, first_);
            case Break::SelfLoop: return setFat(first_ + 2, first_ + 2);
            // Data clusters are numbered from 2, so clusterCount+2 is one past the highest.
            case Break::PastLastCluster: return setFat(first_ + 1, layout_.clusterCount + 2);
            case Break::Reserved: return setFat(first_ + 1, top - 0xF);
            case Break::Free: return setFat(first_ + 1, 0);
            case Break::Bad: return setFat(first_ + 1, top - 8);
            // An end marker on the second cluster makes the chain two clusters long for a
            // five-cluster file.
            case Break::EndsEarly: return setFat(first_ + 1, top);
            case Break::FirstOutOfRange: return setFirstCluster(layout_.clusterCount + 2);
            case Break::FirstIsOne: return setFirstCluster(1);
        }
    }

    FatImage image_;
    FatLayout layout_;
    uint32_t first_ = 0;
};

}  // namespace

TEST_P(CorruptChain, IsReportedAndLeftAsItIs) {
    breakChain(std::get<1>(GetParam()).how);
    auto volume = image_.mount();
    ASSERT_TRUE(volume->isMounted());
    // Snapshots everything before the data area: the reserved sectors, the FATs and the root
    // directory. It must be byte-identical after the failed operations.
    const uint64_t systemBytes = uint64_t{layout_.dataSector} * 512;
    const Bytes before = image_.readAt(layout_.volumeStart * 512, systemBytes);

    FatResult r = FatResult::Ok;
    readFile(*volume, "BROKEN.BIN", &r);
    EXPECT_EQ(r, FatResult::CorruptVolume);
    FileHandle file = 0;
    // Opening needs only the directory entry, so it succeeds. Only the operations that follow the
    // chain must fail.
    ASSERT_EQ(volume->open("BROKEN.BIN", OpenRequest{Disposition::OpenExisting, false, true}, file),
              FatResult::Ok);
    // Six clusters means extending past the broken chain, which must be refused.
    EXPECT_EQ(volume->write(file, pattern(6 * 512, 3)), FatResult::CorruptVolume);
    EXPECT_EQ(volume->close(file), FatResult::Ok);
    EXPECT_EQ(writeFile(*volume, "BROKEN.BIN", pattern(10, 4)), FatResult::CorruptVolume);
    EXPECT_EQ(image_.readAt(layout_.volumeStart * 512, systemBytes), before);

    // The rest of the volume still works.
    EXPECT_EQ(readFile(*volume, "SOUND.BIN", &r), pattern(2 * 512, 2));
    EXPECT_EQ(r, FatResult::Ok);
    EXPECT_EQ(writeFile(*volume, "NEW.BIN", pattern(3000, 5)), FatResult::Ok);
    uint64_t free = 0;
    EXPECT_EQ(volume->freeBytes(free), FatResult::Ok);
}

// Every break is run on both widths, with names such as Fat12SelfLoop.
INSTANTIATE_TEST_SUITE_P(
    FatVolume, CorruptChain,
    ::testing::Combine(::testing::Values(12, 16),
                       ::testing::Values(Case{"LastToFirst", Break::LastToFirst},
                                         Case{"SelfLoop", Break::SelfLoop},
                                         Case{"PastLastCluster", Break::PastLastCluster},
                                         Case{"Reserved", Break::Reserved},
                                         Case{"Free", Break::Free}, Case{"Bad", Break::Bad},
                                         Case{"EndsEarly", Break::EndsEarly},
                                         Case{"FirstOutOfRange", Break::FirstOutOfRange},
                                         Case{"FirstIsOne", Break::FirstIsOne})),
    [](const auto& info) {
        return "Fat" + std::to_string(std::get<0>(info.param)) + std::get<1>(info.param).name;
    });
