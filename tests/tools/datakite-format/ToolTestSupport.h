#pragma once
// What the tests of datakite-format share: the tool run as a process, a scratch folder, the
// records read back from an image, and the independent readers (fsck.fat, mtools) on it.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "SimulatedDatakite.h"
#include "common/HostTool.h"
#include "common/ScratchFolder.h"

namespace dktest {

// Runs the datakite-format this build made; standard output and error together.
zdtest::ToolResult RunDatakiteFormat(const std::vector<std::string>& args);

// A 64 MB key with firmware 4.30 whose storage is image, for a test that runs the job itself.
dkformat::KeySpec SixtyFourMegabyteKey(const std::filesystem::path& image);

// The simulated key of described, plugged in and accepted by the tool's key watch; null, with
// the reason in error, when it is not made or not accepted.
std::unique_ptr<dkformat::SimulatedDatakite> AcceptedKey(const dkformat::KeySpec& described,
                                                         std::string& error);

using ScratchFolder = zdtest::ScratchFolder;

using Sector = std::vector<uint8_t>;

// 512 bytes at sector lba of the file; empty when they cannot be read.
Sector ReadSector(const std::filesystem::path& image, uint64_t lba);
uint16_t Le16(const Sector& s, size_t at);
uint32_t Le32(const Sector& s, size_t at);

// The first partition entry's first sector and length.
struct Partition {
    uint32_t start = 0;
    uint32_t sectors = 0;
};
Partition FirstPartition(const std::filesystem::path& image);

// fsck.fat -n on a copy of the partition: its remarks (every line but the banner and the
// summary), its exit code and its whole output.
struct FsckResult {
    int exitCode = -1;
    std::vector<std::string> remarks;
    std::string output;
};
FsckResult CheckPartition(const std::filesystem::path& image);

// An mtools command on the partition ("mdir", "minfo", ...), with args after the image.
zdtest::ToolResult Mtools(const std::filesystem::path& image, const std::string& command,
                          const std::vector<std::string>& args = {"::"});

}  // namespace dktest
