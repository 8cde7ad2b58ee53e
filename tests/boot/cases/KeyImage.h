#pragma once
// A key image built with independent tools, laid out the way our format engine lays out a key:
// an MBR partition at startSector (= sectors per track, the hidden sectors), a FAT12 or FAT16
// file system there with one reserved sector, two FATs and 512 root entries (sfdisk, mkfs.fat),
// our loaders laid over sector 0 and over the boot sector (keeping the BPB mkfs.fat wrote), and
// files added with mtools.
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/ScratchFolder.h"

namespace zdtest {

struct KeyLayout {
    uint32_t totalSectors = 0;
    uint32_t startSector = 63;     // also the sectors per track
    uint16_t heads = 6;
    int fatBits = 16;
    int sectorsPerCluster = 4;
    uint8_t partitionType = 0x06;
    bool active = true;
};

class KeyImage {
public:
    KeyImage(std::filesystem::path file, KeyLayout layout);

    // Sparse image, partition table, file system.
    ::testing::AssertionResult create();
    // Bytes 0x000-0x1BD of `loader` over sector 0, 0x1B8-0x1BD zero (as the engine does).
    ::testing::AssertionResult installMasterBootRecord(std::span<const uint8_t> loader);
    // Jump and OEM name (0x00-0x0A), code and signature (0x3E-0x1FF) of `record` over the
    // partition's boot sector; the BPB between stays as mkfs.fat wrote it.
    ::testing::AssertionResult installBootRecord(std::span<const uint8_t> record);
    // Overwrites bytes of the image.
    ::testing::AssertionResult patch(uint64_t offset, std::span<const uint8_t> bytes);

    ::testing::AssertionResult addFile(const std::string& name, std::span<const uint8_t> data,
                                       bool hidden = false);
    ::testing::AssertionResult removeFile(const std::string& name);
    ::testing::AssertionResult setLabel(const std::string& label);

    // fsck.fat -n on a copy of the partition: it must report nothing but its summary.
    ::testing::AssertionResult checkFileSystem() const;

    const std::filesystem::path& file() const { return file_; }
    uint64_t partitionOffset() const { return uint64_t{layout_.startSector} * 512; }
    uint32_t partitionSectors() const { return layout_.totalSectors - layout_.startSector; }

private:
    std::string mtoolsImage() const;

    std::filesystem::path file_;
    KeyLayout layout_;
};

std::vector<uint8_t> bytesOf(std::string_view text);

}  // namespace zdtest
