/*
 * Runs the built datakite-format as a host process at a scaled time, and builds and accepts
 * simulated keys for tests that drive the job in-process. It also reads an image's records back.
 * FirstPartition reads the first entry of sector 0. CheckPartition and Mtools both find the
 * partition through it: CheckPartition copies the partition out with dd for fsck.fat, while Mtools
 * points mtools at its byte offset inside the image.
 */
#include "ToolTestSupport.h"

#include <cstdlib>
#include <fstream>

#include "FormatCommand.h"
#include "common/FatCheck.h"

namespace dktest {

zdtest::ToolResult RunDatakiteFormat(const std::vector<std::string>& args) {
    // The tool's simulated PC runs at the tests' scaled time, so a key's waits take milliseconds.
    std::vector<std::string> command{ZD_DATAKITE_FORMAT, "--time-scale", "0.01"};
    command.insert(command.end(), args.begin(), args.end());
    return zdtest::runHostTool(command);
}

dkformat::KeySpec SixtyFourMegabyteKey(const std::filesystem::path& image) {
    dkformat::KeySpec key;
    key.image = image;
    // 131072 sectors of 512 bytes is 64 MiB, and DefaultGeometry derives the geometry from that
    // count.
    key.sectors = 131072;
    key.geometry = dkformat::DefaultGeometry(key.sectors);
    key.firmware = "4.30";
    key.serial = "DK0123456789ABCD";
    return key;
}

std::unique_ptr<dkformat::SimulatedDatakite> AcceptedKey(const dkformat::KeySpec& described,
                                                         std::string& error) {
    auto key = dkformat::SimulatedDatakite::Create(described, error);
    if (!key) return nullptr;
    // Anything other than Accepted within the timeout, including a timeout itself, yields null
    // with a fixed reason.
    if (key->WaitForKey(dkformat::kKeyArrivalTimeoutMs) !=
        dkformat::SimulatedDatakite::Arrival::Accepted) {
        error = "the simulated key was not accepted";
        return nullptr;
    }
    return key;
}

Sector ReadSector(const std::filesystem::path& image, uint64_t lba) {
    std::ifstream in(image, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(lba * 512));
    Sector sector(512);
    in.read(reinterpret_cast<char*>(sector.data()), 512);
    // A seek past the end or a short read leaves the stream failed, and the result is then empty
    // rather than partly filled. Le16 and Le32 index without checks, so callers must test for
    // empty first.
    if (!in) sector.clear();
    return sector;
}

// Little-endian: the byte at `at` is the low one. For example, bytes 0x10 0x00 give 16.
uint16_t Le16(const Sector& s, size_t at) { return static_cast<uint16_t>(s[at] | s[at + 1] << 8); }

uint32_t Le32(const Sector& s, size_t at) {
    return uint32_t{s[at]} | uint32_t{s[at + 1]} << 8 | uint32_t{s[at + 2]} << 16 |
           uint32_t{s[at + 3]} << 24;
}

Partition FirstPartition(const std::filesystem::path& image) {
    const Sector mbr = ReadSector(image, 0);
    if (mbr.empty()) return {};
    // The first partition entry starts at 0x1BE. Its first sector is the 4 bytes at offset 8, and
    // its length the 4 bytes at offset 12.
    return {Le32(mbr, 0x1BE + 8), Le32(mbr, 0x1BE + 12)};
}

FsckResult CheckPartition(const std::filesystem::path& image) {
    const Partition p = FirstPartition(image);
    const auto copy = image.parent_path() / (image.filename().string() + ".partition");
    FsckResult result;
    // skip and count are in 512-byte blocks. For example, start 63 and length 131009 copy exactly
    // the partition of the 64 MiB plain format.
    const auto dd = zdtest::runHostTool({"dd", "if=" + image.string(), "of=" + copy.string(),
                                         "bs=512", "skip=" + std::to_string(p.start),
                                         "count=" + std::to_string(p.sectors), "conv=sparse",
                                         "status=none"});
    // On a dd failure, exitCode stays -1, so a caller expecting 0 fails and sees dd's output.
    if (dd.exitCode != 0) {
        result.output = "dd: " + dd.output;
        return result;
    }
    // -n has fsck.fat check without writing, and the copy is deleted afterwards.
    const auto fsck = zdtest::runHostTool({"fsck.fat", "-n", copy.string()});
    std::filesystem::remove(copy);
    result.exitCode = fsck.exitCode;
    result.output = fsck.output;
    result.remarks = zdtest::FsckRemarks(fsck.output);
    return result;
}

zdtest::ToolResult Mtools(const std::filesystem::path& image, const std::string& command,
                          const std::vector<std::string>& args) {
    const Partition p = FirstPartition(image);
    std::vector<std::string> line{command, "-i",
                                  image.string() + "@@" + std::to_string(uint64_t{p.start} * 512)};
    line.insert(line.end(), args.begin(), args.end());
    return zdtest::runHostTool(line);
}

}  // namespace dktest
