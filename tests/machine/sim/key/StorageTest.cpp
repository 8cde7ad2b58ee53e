// Key storage: sparse memory, and the raw image file that other tools read directly
// (fsck.fat and mtools are the referees).
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>

#include "common/HostTool.h"
#include "KeyCommands.h"
#include "machine/sim/key/ImageFileStorage.h"
#include "machine/sim/key/MemoryStorage.h"

using namespace keytest;
using machine::sim::ImageFileStorage;
using machine::sim::KeySettings;
using machine::sim::MemoryStorage;
namespace fs = std::filesystem;

namespace {

// Each test gets a fresh temporary directory with a random number in its name, and everything in
// it is removed afterwards.
class ImageFolder : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device random;
        dir_ = fs::temp_directory_path() / ("zd-simkey-" + std::to_string(random()));
        fs::create_directories(dir_);
    }
    void TearDown() override {
        // The error_code overload of remove_all keeps a failed removal from throwing out of
        // TearDown.
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }

    // Uses EXPECT rather than ASSERT because the helper returns a value, so on failure the message
    // carries the open error and a null pointer still reaches the caller.
    std::shared_ptr<ImageFileStorage> openImage(const fs::path& path, uint64_t sectors) {
        std::string error;
        std::shared_ptr<ImageFileStorage> storage = ImageFileStorage::open(path, sectors, error);
        EXPECT_TRUE(storage) << error;
        return storage;
    }

    fs::path dir_;
};

// Reads up to length bytes at offset and shrinks the result to what was read. A short file
// therefore gives a shorter vector: reading 100 bytes of the 34-byte text file yields 34.
Bytes fileBytes(const fs::path& path, uint64_t offset, size_t length) {
    std::ifstream in(path, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(offset));
    Bytes b(length);
    in.read(reinterpret_cast<char*>(b.data()), static_cast<std::streamsize>(length));
    b.resize(static_cast<size_t>(in.gcount()));
    return b;
}

// An empty string means the tool is not on this host, and the tests that need it skip.
std::string tool(const char* name) { return zdtest::findHostTool(name); }

int run(const std::string& command) { return zdtest::runShellCommand(command).exitCode; }

}  // namespace

TEST(SimKeyMemoryStorage, AnUntouchedLargeKeyCostsNothing) {
    KeySettings s;
    // 8388608 sectors of 512 bytes are 4 GiB, with the last LBA 8388607.
    s.sectorCount = 8388608;  // 4 GiB
    SimKey key(s);
    EXPECT_EQ(key.storage()->allocatedBytes(), 0u);
    ASSERT_TRUE(sendOut(key, write10Cdb(0, 64), Bytes(64 * 512, 0)).good());
    // Writing 64 sectors of zeros allocates nothing. One nonzero sector at the far end then costs
    // exactly one chunk.
    EXPECT_EQ(key.storage()->allocatedBytes(), 0u);  // zeros need no memory
    ASSERT_TRUE(sendOut(key, write10Cdb(8388607, 1), pattern(8388607, 1, 1)).good());
    EXPECT_EQ(key.storage()->allocatedBytes(), MemoryStorage::kChunkBytes);
    EXPECT_EQ(send(key, read10Cdb(8388607, 1), 512).data, pattern(8388607, 1, 1));
}

TEST(SimKeyMemoryStorage, TransfersAcrossChunkBoundaries) {
    MemoryStorage storage;
    // Starting 3 sectors before a chunk boundary, the 6-sector write puts 3 sectors in each chunk.
    // The sector before lba must read back as zeros, untouched.
    const uint32_t lba = MemoryStorage::kChunkSectors - 3;
    const Bytes data = pattern(lba, 6, 8);
    ASSERT_TRUE(storage.write(lba, data));
    Bytes back(data.size());
    ASSERT_TRUE(storage.read(lba, back));
    EXPECT_EQ(back, data);
    Bytes edge(512);
    ASSERT_TRUE(storage.read(lba - 1, edge));
    EXPECT_EQ(edge, Bytes(512, 0));
}

TEST_F(ImageFolder, WritesLandAtTheirOffsetInASparseFile) {
    const fs::path path = dir_ / "key.img";
    KeySettings s;
    s.sectorCount = 250000;
    SimKey key(s, openImage(path, s.sectorCount));
    // The file gets its full size, 250000 × 512 = 128,000,000 bytes, while allocation stays under
    // 1 MiB, so the image is sparse.
    EXPECT_EQ(fs::file_size(path), 250000u * 512);
    EXPECT_LT(key.storage()->allocatedBytes(), 1u << 20);

    const Bytes data = pattern(200000, 3, 6);
    ASSERT_TRUE(sendOut(key, write10Cdb(200000, 3), data).good());
    // LBA 200000 lies at byte 102,400,000 of the file, and the sector after the write is still
    // zero.
    EXPECT_EQ(fileBytes(path, 200000ull * 512, data.size()), data);
    EXPECT_EQ(fileBytes(path, 200003ull * 512, 512), Bytes(512, 0));
    EXPECT_EQ(send(key, read10Cdb(200000, 3), data.size()).data, data);
    EXPECT_LT(key.storage()->allocatedBytes(), 1u << 20);
}

TEST_F(ImageFolder, AnExistingImageKeepsItsContentsAndGrowsOnlyWhenShort) {
    const fs::path path = dir_ / "old.img";
    const Bytes first = pattern(0, 4, 9);
    {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(first.data()),
                  static_cast<std::streamsize>(first.size()));
    }
    {
        // Opening with 2 sectors, fewer than the file's 4, must not truncate the file (checked
        // after the key is destroyed).
        SimKey key(KeySettings{}, openImage(path, 2));  // smaller than the file
        EXPECT_EQ(send(key, read10Cdb(0, 1), 512).data, Bytes(first.begin(), first.begin() + 512));
    }
    EXPECT_EQ(fs::file_size(path), first.size());
    // Asking for 100 sectors extends the file to 51,200 bytes and keeps its first 2048.
    openImage(path, 100);
    EXPECT_EQ(fs::file_size(path), 100u * 512);
    EXPECT_EQ(fileBytes(path, 0, first.size()), first);
}

TEST_F(ImageFolder, AnImageThatCannotBeOpenedIsReported) {
    std::string error;
    EXPECT_EQ(ImageFileStorage::open(dir_ / "missing" / "key.img", 10, error), nullptr);
    EXPECT_NE(error.find("missing"), std::string::npos) << error;
}

// A FAT volume made by mkfs.fat and mtools, copied onto the key with WRITE(10) commands: the
// key's image is then checked by fsck.fat and read by mtools, byte for byte.
TEST_F(ImageFolder, ToolsReadWhatWentThroughTheKey) {
    const std::string mkfs = tool("mkfs.fat"), fsck = tool("fsck.fat"), mcopy = tool("mcopy");
    if (mkfs.empty() || fsck.empty() || mcopy.empty()) GTEST_SKIP() << "dosfstools/mtools missing";
    const fs::path source = dir_ / "source.img", image = dir_ / "key.img";
    const fs::path text = dir_ / "hello.txt", back = dir_ / "back.txt";
    std::ofstream(text) << "written through the simulated key\n";
    // A 1440 KiB volume is 2880 sectors, matching sectorCount below.
    ASSERT_EQ(run(mkfs + " -C -n KEYTEST " + source.string() + " 1440"), 0);
    // mcopy -i works on the image file directly, and MTOOLS_SKIP_CHECK=1 is set in its
    // environment.
    const std::string mtools = "MTOOLS_SKIP_CHECK=1 " + mcopy + " -i ";
    ASSERT_EQ(run(mtools + source.string() + " " + text.string() + " ::HELLO.TXT"), 0);

    KeySettings s;
    s.sectorCount = 2880;
    SimKey key(s, openImage(image, s.sectorCount));
    // 2880 / 64 gives exactly 45 WRITE(10) commands of 32 KiB, each taken from the same offset of
    // the source image.
    for (uint32_t lba = 0; lba < s.sectorCount; lba += 64) {
        ASSERT_TRUE(sendOut(key, write10Cdb(lba, 64), fileBytes(source, lba * 512ull, 64 * 512))
                        .good());
    }

    EXPECT_EQ(run(fsck + " -n " + image.string()), 0);
    ASSERT_EQ(run(mtools + image.string() + " ::HELLO.TXT " + back.string()), 0);
    EXPECT_EQ(fileBytes(back, 0, 100), fileBytes(text, 0, 100));
    // The whole image must equal the source, so no write landed at a wrong offset.
    EXPECT_EQ(fileBytes(image, 0, 2880 * 512), fileBytes(source, 0, 2880 * 512));
}

// A write the image's file system refuses keeps its errno for the tool to name the cause; the
// file-size limit stands in for a full disk, which a test cannot make.
TEST_F(ImageFolder, ARefusedWriteKeepsItsError) {
    const fs::path path = dir_ / "key.img";
    const auto storage = openImage(path, 100);
    const Bytes data(512, 0x5A);
    ASSERT_TRUE(storage->write(1, data));
    EXPECT_EQ(storage->writeError(), 0);

    // The file-size soft limit drops to 8 sectors (4096 bytes). SIGXFSZ is ignored so that passing
    // the limit fails the write with EFBIG instead of ending the process.
    struct rlimit before {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    const auto previousSignal = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limited = before;
    limited.rlim_cur = 8 * 512;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    // Sector 50 starts at byte 25,600, past the limit even though the file is already 51,200 bytes
    // long. Sector 2 ends at 1536, inside it.
    const bool wroteBeyond = storage->write(50, data);
    const bool wroteWithin = storage->write(2, data);
    // The limit and the signal are restored before any expectation, so a failing check cannot
    // leave them in force for later tests.
    setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, previousSignal);

    EXPECT_FALSE(wroteBeyond);
    EXPECT_TRUE(wroteWithin);
    // The successful write after the refusal does not clear the kept error.
    EXPECT_EQ(storage->writeError(), EFBIG) << "the latest refusal is kept until another";
}
