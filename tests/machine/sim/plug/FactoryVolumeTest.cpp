/*
 * Checks writeFactoryVolume against the host's fsck.fat. For each of four sector counts a fresh
 * image file is opened, the volume is written, and the storage is released at the end of its block
 * before the read-only check runs. The check must pass and report "0 files". Sector counts too
 * small or too large for FAT16 must be refused without a file.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "common/HostTool.h"
#include "machine/sim/key/ImageFileStorage.h"
#include "machine/sim/key/MemoryStorage.h"
#include "machine/sim/plug/FactoryVolume.h"

namespace machine::sim {
namespace {

// The exit code and output of a shell command line (test code: the host's fsck.fat judges).
int run(const std::string& command, std::string& output) {
    const zdtest::ToolResult r = zdtest::runShellCommand(command);
    // Output is appended, not replaced, so a caller could gather several runs in one string.
    output += r.output;
    return r.exitCode;
}

std::string fsckFat() { return zdtest::findHostTool("fsck.fat"); }

// From the smallest size with 2 KiB clusters to the largest FAT16 holds with 32 KiB ones.
TEST(FactoryVolumeTest, TheHostsFileSystemCheckAcceptsIt) {
    const std::string fsck = fsckFat();
    if (fsck.empty()) GTEST_SKIP() << "fsck.fat is not installed";
    // The process id in the name keeps concurrent test processes from sharing one image.
    const auto image = std::filesystem::temp_directory_path() /
                       ("zd-factory-" + std::to_string(::getpid()) + ".img");
    for (uint32_t sectors : {16500u, 250000u, 524288u, 4000000u}) {
        std::string error;
        {
            // Removing first makes every size start from an empty file rather than growing the
            // previous one.
            std::filesystem::remove(image);
            auto storage = ImageFileStorage::open(image, sectors, error);
            ASSERT_TRUE(storage) << error;
            ASSERT_TRUE(writeFactoryVolume(*storage, sectors, 0x12345678)) << sectors;
        }
        std::string output;
        const int code = run(fsck + " -n " + image.string(), output);
        EXPECT_EQ(code, 0) << sectors << ": " << output;
        EXPECT_NE(output.find("0 files"), std::string::npos) << output;
    }
    std::filesystem::remove(image);
}

TEST(FactoryVolumeTest, MediaOutsideFat16AreRefused) {
    MemoryStorage storage;
    EXPECT_FALSE(writeFactoryVolume(storage, 2000, 1)) << "too few clusters for FAT16";
    EXPECT_FALSE(writeFactoryVolume(storage, 8000000, 1)) << "too many";
}

}  // namespace
}  // namespace machine::sim
