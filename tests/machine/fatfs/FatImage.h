#pragma once
// Key images with a FAT volume made by the host's own tools (sfdisk, mkfs.fat), mounted as a
// FatVolume; and the independent referees that read them back (fsck.fat, mtools).
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "machine/fatfs/FatVolume.h"
#include "machine/sim/key/ImageFileStorage.h"

namespace fattest {

using machine::fat::FatResult;
using Bytes = std::vector<uint8_t>;

struct ImageSpec {
    uint32_t keySectors = 65536;  // the whole key
    uint32_t start = 63;          // first sector of the partition; 0: no partition table
    int fatBits = 16;
    int sectorsPerCluster = 4;
    int rootEntries = 512;
    std::string name;  // names the case in test output

    uint32_t partitionSectors() const { return keySectors - start; }
};

// FAT12 and FAT16, clusters of 1 to 64 sectors, partitions at sectors 32 and 63 and none, small
// and large root directories.
const std::vector<ImageSpec>& standardLayouts();

struct ToolOutput {
    int exitCode = -1;
    std::string text;  // standard output and standard error
};

// Runs a shell command line (arguments already quoted).
ToolOutput runTool(const std::string& commandLine);
std::string quoted(const std::string& text);
bool haveTools();  // sfdisk, mkfs.fat, fsck.fat and mtools are installed

// A deterministic byte pattern, different for each seed.
Bytes pattern(size_t size, uint32_t seed);

class FatImage {
public:
    FatImage();
    ~FatImage();
    FatImage(const FatImage&) = delete;
    FatImage& operator=(const FatImage&) = delete;

    // Partitions the image (unless spec.start is 0) and makes the file system; opens the storage.
    ::testing::AssertionResult create(const ImageSpec& spec, const std::string& mkfsExtra = "");

    const ImageSpec& spec() const { return spec_; }
    const std::filesystem::path& file() const { return file_; }
    std::shared_ptr<machine::sim::ImageFileStorage> storage() const { return storage_; }
    // A new volume on the image's storage, mounted (check with isMounted).
    std::unique_ptr<machine::fat::FatVolume> mount() const;

    // An mtools command ("mdir -a", "mtype") on the volume; target is appended ("::FILE").
    ToolOutput mtools(const std::string& command, const std::string& target = "::") const;
    // Adds a file with mtools, under its 8.3 name.
    ::testing::AssertionResult addFile(const std::string& name, const Bytes& data) const;
    // The file's bytes as mtools copies them out.
    Bytes fileBytes(const std::string& name) const;
    // The attribute letters mattrib shows for a file ("H", "AH", "SHR").
    std::string attributeLetters(const std::string& name) const;
    // The names in the root directory as mdir lists them, hidden ones too, in directory order.
    std::vector<std::string> rootNames() const;

    // fsck.fat -n over a copy of the volume: success only when it reports nothing but its
    // banner and summary, and exits with 0. The summary's cluster counts come back.
    ::testing::AssertionResult fsck(uint32_t* usedClusters = nullptr,
                                    uint32_t* totalClusters = nullptr) const;
    // The same, except for one fault of fsck.fat 4.2 itself: it reads label bytes as signed
    // characters, so it calls every label with a byte of 0x80 or more invalid (later versions
    // read them unsigned). That remark alone is let pass.
    ::testing::AssertionResult fsckWithNonAsciiLabel() const;
    // What fsck.fat -n would mend, one line each (neither its banner nor its summary).
    std::vector<std::string> fsckRemarks(int& exitCode, uint32_t* usedClusters = nullptr,
                                         uint32_t* totalClusters = nullptr) const;

    Bytes readAt(uint64_t offset, size_t size) const;
    void writeAt(uint64_t offset, const Bytes& bytes) const;
    uint64_t volumeOffset() const { return uint64_t{spec_.start} * 512; }

private:
    std::filesystem::path folder_;
    std::filesystem::path file_;
    ImageSpec spec_;
    std::shared_ptr<machine::sim::ImageFileStorage> storage_;
};

}  // namespace fattest
