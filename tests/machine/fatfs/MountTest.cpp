// Mounting a key's FAT volume: where it lies, what it holds, what is refused, and that a format
// behind the volume's back needs a dismount and a new mount.
#include <gtest/gtest.h>

#include "FatImage.h"
#include "WatchedStorage.h"
#include "machine/fatfs/FatLayout.h"
#include "machine/LittleEndian.h"
#include "machine/sim/key/MemoryStorage.h"

using namespace fattest;
using machine::sim::MemoryStorage;
using machine::fat::FatLayout;
using machine::fat::FatVolume;
using machine::fat::FileHandle;
using machine::fat::OpenRequest;

namespace {

// Each parameter from standardLayouts() gets its own freshly made image; a test skipped in SetUp
// never reaches create.
class MountLayouts : public ::testing::TestWithParam<ImageSpec> {
protected:
    void SetUp() override {
        if (!haveTools()) GTEST_SKIP() << "dosfstools, sfdisk or mtools missing";
        // A fatal failure here stops SetUp, so the test body does not run on a half-made image.
        ASSERT_TRUE(image_.create(GetParam()));
    }
    FatImage image_;
};

}  // namespace

// The volume's size and free space are fsck.fat's cluster counts times the cluster size.
TEST_P(MountLayouts, ReportsTheClustersFsckCounts) {
    const ImageSpec& spec = GetParam();
    // Three clusters plus one byte needs four clusters, which is why used must be 4 below. With 4
    // sectors per cluster that is 3 * 2048 + 1 = 6145 bytes. The root directory of FAT12 and FAT16
    // lies outside the data clusters, so it adds none.
    ASSERT_TRUE(image_.addFile("SOME.BIN", pattern(3 * 512 * spec.sectorsPerCluster + 1, 1)));
    uint32_t used = 0, total = 0;
    // The counts are taken before the mount, so they describe the image as mtools left it.
    ASSERT_TRUE(image_.fsck(&used, &total));
    auto volume = image_.mount();
    ASSERT_TRUE(volume->isMounted()) << volume->mountProblem();
    FatLayout layout;
    ASSERT_EQ(volume->layout(layout), FatResult::Ok);
    EXPECT_EQ(layout.fatBits, static_cast<uint32_t>(spec.fatBits));
    EXPECT_EQ(layout.volumeStart, spec.start);
    // Sectors are taken as 512 bytes here, so 4 sectors per cluster gives 2048.
    const uint64_t clusterBytes = 512u * spec.sectorsPerCluster;
    uint64_t totalBytes = 0, freeBytes = 0;
    ASSERT_EQ(volume->totalBytes(totalBytes), FatResult::Ok);
    ASSERT_EQ(volume->freeBytes(freeBytes), FatResult::Ok);
    // Total size is counted in data clusters only, so the boot sector, the FATs and the root
    // directory are not part of it.
    EXPECT_EQ(totalBytes, total * clusterBytes);
    EXPECT_EQ(freeBytes, (total - used) * clusterBytes);
    EXPECT_EQ(used, 4u);
}

INSTANTIATE_TEST_SUITE_P(FatVolume, MountLayouts, ::testing::ValuesIn(standardLayouts()),
                         [](const auto& info) { return info.param.name; });

namespace {

// One patch applied to an intact image. Below 0x1000 the offset counts from the volume's boot
// sector; 0x1000 + n is byte n from the key's start, so 0x1000 + 0x1CA lands on byte 0x1CA of the
// partition table.
struct Damage {
    const char* name;
    uint32_t offset;  // in the boot sector; 0x1000 + n: byte n of the master boot record
    std::vector<uint8_t> bytes;
    FatResult expected;
};

class DamagedVolume : public ::testing::TestWithParam<Damage> {};

}  // namespace

// A damaged partition table or boot sector is refused, and nothing beyond the key is read.
TEST_P(DamagedVolume, IsRefusedWithoutReadingBeyondTheKey) {
    if (!haveTools()) GTEST_SKIP() << "dosfstools, sfdisk or mtools missing";
    FatImage image;
    ASSERT_TRUE(image.create({65536, 63, 16, 4, 512, "base"}));
    const Damage& d = GetParam();
    // This picks between the two offset forms described in Damage.
    image.writeAt(d.offset >= 0x1000 ? d.offset - 0x1000 : image.volumeOffset() + d.offset,
                  d.bytes);
    const uint64_t keySectors = image.spec().keySectors;
    // The wrapper sits between the volume and the image, so every sector the mount touches raises
    // reach().
    auto watched = std::make_shared<WatchedStorage>(image.storage());
    // The volume is built by hand rather than through image.mount(), so that it reads through the
    // watched storage.
    FatVolume volume(watched, keySectors);
    EXPECT_EQ(volume.mount(), d.expected) << volume.mountProblem();
    EXPECT_FALSE(volume.isMounted());
    EXPECT_FALSE(volume.mountProblem().empty());
    // Reach is one past the highest sector touched, so staying at or below keySectors means no
    // sector past the key was read.
    EXPECT_LE(watched->reach(), keySectors);
    uint64_t bytes = 0;
    // A failed mount leaves the volume answering NotMounted.
    EXPECT_EQ(volume.totalBytes(bytes), FatResult::NotMounted);
}

// Boot sector offsets follow the standard BPB. At 0x0B, 0x0400 (1024) is a real sector size that
// is Unsupported, while 0x012C (300) is no sector size at all and is NoFileSystem. A zero FAT size
// at 0x16 is how FAT32 marks itself. The 0x1000 cases patch the first partition entry's type
// (0x1C2), start (0x1C6) and length (0x1CA).
INSTANTIATE_TEST_SUITE_P(
    FatVolume, DamagedVolume,
    ::testing::Values(Damage{"NoJump", 0x00, {0x00}, FatResult::NoFileSystem},
                      Damage{"Sectors1024Bytes", 0x0B, {0x00, 0x04}, FatResult::Unsupported},
                      Damage{"Sectors300Bytes", 0x0B, {0x2C, 0x01}, FatResult::NoFileSystem},
                      Damage{"ThreeSectorsPerCluster", 0x0D, {3}, FatResult::NoFileSystem},
                      Damage{"NoReservedSector", 0x0E, {0, 0}, FatResult::NoFileSystem},
                      Damage{"NoFat", 0x10, {0}, FatResult::NoFileSystem},
                      Damage{"BadMediaByte", 0x15, {0x12}, FatResult::NoFileSystem},
                      Damage{"Fat32", 0x16, {0, 0}, FatResult::Unsupported},
                      Damage{"FatTooShort", 0x16, {1, 0}, FatResult::NoFileSystem},
                      Damage{"NoTotalSectors", 0x13, {0, 0}, FatResult::NoFileSystem},
                      Damage{"VolumeBeyondPartition", 0x13, {0xFF, 0xFF}, FatResult::NoFileSystem},
                      Damage{
                          "SystemAreasFillTheVolume", 0x0E, {0xFF, 0xFF}, FatResult::NoFileSystem},
                      Damage{"PartitionBeyondKey",
                             0x1000 + 0x1CA,
                             {0xFF, 0xFF, 0x00, 0x00},
                             FatResult::NoFileSystem},
                      Damage{"PartitionStartBeyondKey",
                             0x1000 + 0x1C6,
                             {0xFF, 0xFF, 0xFF, 0x00},
                             FatResult::NoFileSystem},
                      Damage{"NoPartitionEntry", 0x1000 + 0x1C2, {0x00}, FatResult::NoFileSystem}),
    [](const auto& info) { return std::string(info.param.name); });

// A key that reports fewer sectors than its partition table names.
TEST(FatVolumeMount, RefusesAPartitionLongerThanTheKey) {
    if (!haveTools()) GTEST_SKIP() << "dosfstools, sfdisk or mtools missing";
    FatImage image;
    ASSERT_TRUE(image.create({65536, 63, 16, 4, 512, "base"}));
    auto watched = std::make_shared<WatchedStorage>(image.storage());
    // The key reports only 65535 sectors, and reach must stay inside them even though the
    // partition table names more.
    FatVolume volume(watched, 65535);
    EXPECT_EQ(volume.mount(), FatResult::NoFileSystem);
    EXPECT_LE(watched->reach(), 65535u);
}

TEST(FatVolumeMount, RefusesKeysWithoutVolume) {
    // Seed 0 leaves zeros, seeds 1 and 2 write noise over the first 64 sectors, and seed 3 adds
    // 0x55 0xAA at bytes 510 and 511. In that last case a valid boot signature alone must not be
    // enough to mount.
    for (const uint32_t seed : {0u, 1u, 2u, 3u}) {
        auto memory = std::make_shared<MemoryStorage>();
        // Zeros, then noise in the first sectors; noise with a boot signature.
        if (seed != 0) {
            Bytes noise = pattern(64 * 512, seed);
            if (seed == 3) noise[510] = 0x55, noise[511] = 0xAA;
            memory->write(0, noise);
        }
        auto watched = std::make_shared<WatchedStorage>(memory);
        FatVolume volume(watched, 2048);
        EXPECT_EQ(volume.mount(), FatResult::NoFileSystem) << "seed " << seed;
        EXPECT_LE(watched->reach(), 2048u);
    }
    // With no storage and no sectors the mount is expected to refuse in the same way as any other
    // key.
    FatVolume empty(nullptr, 0);
    EXPECT_EQ(empty.mount(), FatResult::NoFileSystem);
}

// After a format behind its back the volume keeps answering from the old layout until the
// storage stack dismounts it; files left open then fail, and a new mount sees the new layout.
TEST(FatVolumeMount, SeesANewFormatOnlyAfterDismountAndMount) {
    if (!haveTools()) GTEST_SKIP() << "dosfstools, sfdisk or mtools missing";
    FatImage image;
    ASSERT_TRUE(image.create({65536, 63, 16, 4, 512, "before"}));
    auto volume = image.mount();
    ASSERT_TRUE(volume->isMounted());
    OpenRequest create{machine::fat::Disposition::CreateAlways, true, true};
    FileHandle file = 0;
    ASSERT_EQ(volume->open("OLD.TXT", create, file), FatResult::Ok);
    ASSERT_EQ(volume->write(file, pattern(5000, 7)), FatResult::Ok);

    // The dismount comes first because the format below rewrites the storage under the volume.
    volume->dismount();
    // Eight sectors per cluster instead of four, so the new layout shows in totalBytes at the end.
    ASSERT_TRUE(image.create({65536, 63, 16, 8, 512, "after"}));
    uint64_t total = 0;
    EXPECT_EQ(volume->totalBytes(total), FatResult::NotMounted);
    EXPECT_EQ(volume->write(file, pattern(10, 1)), FatResult::NotMounted);

    ASSERT_EQ(volume->mount(), FatResult::Ok);
    // A handle opened under the earlier mount stays dead after the remount, even though the
    // storage is the same.
    EXPECT_EQ(volume->write(file, pattern(10, 1)), FatResult::NotMounted);  // still the old volume
    EXPECT_EQ(volume->close(file), FatResult::Ok);
    // The first close released the handle, so a second close finds nothing.
    EXPECT_EQ(volume->close(file), FatResult::InvalidHandle);
    uint32_t used = 0, clusters = 0;
    ASSERT_TRUE(image.fsck(&used, &clusters));
    ASSERT_EQ(volume->totalBytes(total), FatResult::Ok);
    EXPECT_EQ(total, uint64_t{clusters} * 8 * 512);
    machine::fat::FileStatus status;
    // The new format's root directory is empty, so the file written before it is gone.
    EXPECT_EQ(volume->status("OLD.TXT", status), FatResult::FileNotFound);
}
