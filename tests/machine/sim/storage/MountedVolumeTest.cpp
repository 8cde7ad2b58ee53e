// What a mounted key volume reports, checked against volumes that mkfs.fat made and mtools
// reads: label, serial, file system, total and free bytes.
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "common/HostTool.h"
#include "StorageStackFixture.h"
#include "machine/sim/key/ImageFileStorage.h"
#include "os/Process.h"

namespace storagetest {
namespace {

// Returns the path of a host tool, and SetUp treats an empty result as the tool being absent.
std::string tool(const char* name) { return zdtest::findHostTool(name); }

// Runs a shell command line of host tools; its exit code and output.
std::pair<int, std::string> run(const std::string& command) {
    const zdtest::ToolResult r = zdtest::runShellCommand(command);
    return {r.exitCode, r.output};
}

// The free bytes mdir reports ("10 166 272 bytes free").
uint64_t mdirFreeBytes(const std::string& image, uint64_t offset) {
    // image@@offset makes mtools read the volume starting at that byte offset in the image.
    const auto [code, out] = run("MTOOLS_SKIP_CHECK=1 " + tool("mdir") + " -i '" + image + "@@" +
                                 std::to_string(offset) + "' ::");
    // Returns 0 when mdir fails or prints no free count, and the tests assert the result is
    // nonzero.
    const size_t at = out.find(" bytes free");
    if (code != 0 || at == std::string::npos) return 0;
    std::string digits;
    // Digits are gathered from the start of the marker's line up to the marker, skipping the
    // spaces, so "10 166 272 bytes free" yields 10166272; with no newline before it, rfind gives
    // npos and npos + 1 wraps to 0.
    for (size_t i = out.rfind('\n', at) + 1; i < at; ++i)
        if (out[i] >= '0' && out[i] <= '9') digits += out[i];
    return digits.empty() ? 0 : std::stoull(digits);
}

// Each test makes a key image file in a per-process temporary folder, formats it with host tools
// and reads it back through the stack, and TearDown removes the folder.
class MountedVolumeTest : public StorageStackTest {
protected:
    void SetUp() override {
        if (tool("mkfs.fat").empty() || tool("mdir").empty() || tool("mcopy").empty())
            GTEST_SKIP() << "mkfs.fat and mtools are needed";
        folder = std::filesystem::temp_directory_path() /
                 ("zd-mounted-" + std::to_string(os::processId()));
        std::filesystem::create_directories(folder);
        image = (folder / "key.img").string();
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    // Builds a fresh XP machine with a key at E: backed by the image file; the tests format the
    // file after attaching and expect the mounted volume to show it.
    void attachImage(uint32_t sectors) {
        std::string error;
        std::shared_ptr<KeyStorage> storage = ImageFileStorage::open(image, sectors, error);
        ASSERT_TRUE(storage) << error;
        KeySettings s;
        s.sectorCount = sectors;
        build(Family::WinXP);
        attach('E', std::make_shared<SimKey>(s, storage));
    }

    // A master boot record with one partition from start, of count sectors.
    void writePartitionTable(uint32_t start, uint32_t count) {
        uint8_t mbr[512] = {};
        // Partition entry one starts at 446, with type 0x06 at +4, start sector at +8 and sector
        // count at +12; 0x55 0xAA at 510 closes the record.
        mbr[446 + 4] = 0x06;
        put32(&mbr[446 + 8], start);
        put32(&mbr[446 + 12], count);
        mbr[510] = 0x55;
        mbr[511] = 0xAA;
        // Opened for both reading and writing, so the file is not truncated and only its first
        // sector is replaced.
        std::fstream f(image, std::ios::in | std::ios::out | std::ios::binary);
        f.write(reinterpret_cast<const char*>(mbr), sizeof mbr);
    }

    std::filesystem::path folder;
    std::string image;
};

TEST_F(MountedVolumeTest, APartitionedFat16VolumeReportsWhatMtoolsReads) {
    attachImage(40000);
    const uint32_t start = 63;
    // (40000 − 63) / 2 = 19968 KiB is the size mkfs.fat takes, so the partition spans 39936
    // sectors.
    const uint32_t kib = (40000 - start) / 2;
    ASSERT_EQ(run(tool("mkfs.fat") + " -F 16 -n DATAKITE -i 1234ABCD --offset " + std::to_string(start) +
                  " '" + image + "' " + std::to_string(kib)).first, 0);
    writePartitionTable(start, kib * 2);

    VolumeInformation info;
    ASSERT_TRUE(stack().getVolumeInformation("E:\\", info));
    EXPECT_EQ(info.label, "DATAKITE");
    EXPECT_EQ(info.serialNumber, 0x1234ABCDu);
    EXPECT_EQ(info.fileSystemName, "FAT");
    EXPECT_EQ(info.maximumComponentLength, 255u);
    DiskSpace space;
    ASSERT_TRUE(stack().getDiskFreeSpaceEx("E:\\", space));
    // mdir reads the partition at byte 63 × 512 = 32256.
    const uint64_t emptyFree = mdirFreeBytes(image, uint64_t{start} * 512);
    ASSERT_NE(emptyFree, 0u);
    EXPECT_EQ(space.totalBytes, emptyFree);  // an empty FAT16 volume has every cluster free
    EXPECT_EQ(space.totalFreeBytes, emptyFree);

    const std::string file = (folder / "big.bin").string();
    std::ofstream(file, std::ios::binary) << std::string(100000, 'x');
    ASSERT_EQ(run("MTOOLS_SKIP_CHECK=1 " + tool("mcopy") + " -i '" + image + "@@" +
                  std::to_string(start * 512) + "' '" + file + "' ::BIG.BIN").first, 0);
    ASSERT_TRUE(stack().getDiskFreeSpaceEx("E:\\", space));
    EXPECT_EQ(space.totalFreeBytes, mdirFreeBytes(image, uint64_t{start} * 512));
    EXPECT_LT(space.totalFreeBytes, emptyFree);
    EXPECT_EQ(space.freeBytesAvailable, space.totalFreeBytes);
    EXPECT_EQ(key->commandCount(), 0u);  // the file system reads the medium, not commands
}

// There is no partition table here: the FAT12 volume starts at sector 0, so mdir reads it at
// offset 0, and "e:" without a backslash still names the root.
TEST_F(MountedVolumeTest, ABareFat12VolumeMountsToo) {
    attachImage(2880);
    ASSERT_EQ(run(tool("mkfs.fat") + " -F 12 -n FLOPPY -i 0BADF00D '" + image + "'").first, 0);
    VolumeInformation info;
    ASSERT_TRUE(stack().getVolumeInformation("e:", info));
    EXPECT_EQ(info.label, "FLOPPY");
    EXPECT_EQ(info.serialNumber, 0x0BADF00Du);
    EXPECT_EQ(info.fileSystemName, "FAT");
    DiskSpace space;
    ASSERT_TRUE(stack().getDiskFreeSpaceEx("E:\\", space));
    // The total equals mdir's free count because the fresh volume holds no files.
    EXPECT_EQ(space.totalBytes, mdirFreeBytes(image, 0));
}

TEST_F(MountedVolumeTest, AVolumeWithoutAFileSystemIsUnrecognised) {
    attachImage(10000);
    VolumeInformation info;
    // A medium of raw, unformatted sectors is not recognised as a volume.
    EXPECT_FALSE(stack().getVolumeInformation("E:\\", info));
    EXPECT_EQ(getLastError(), kErrorUnrecognizedVolume);
    writePartitionTable(63, 9000);  // a partition whose boot sector is empty
    DiskSpace space;
    // A partition table alone does not make a file system.
    EXPECT_FALSE(stack().getDiskFreeSpaceEx("E:\\", space));
    EXPECT_EQ(getLastError(), kErrorUnrecognizedVolume);
    // A key that is not ready reports that error rather than an unrecognised volume; G: is not
    // attached at all, and C: is the machine's NTFS system volume.
    key->makeNotReady(60000);
    EXPECT_FALSE(stack().getVolumeInformation("E:\\", info));
    EXPECT_EQ(getLastError(), kErrorNotReady);
    EXPECT_FALSE(stack().getVolumeInformation("G:\\", info));
    EXPECT_EQ(getLastError(), kErrorPathNotFound);
    EXPECT_TRUE(stack().getVolumeInformation("C:\\", info));
    EXPECT_EQ(info.fileSystemName, "NTFS");
}

}  // namespace
}  // namespace storagetest
