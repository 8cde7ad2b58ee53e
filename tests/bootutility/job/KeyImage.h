#pragma once
// What a format left on a key's image, read straight from the file and by the independent
// referees (fsck.fat, mtools): partition entry, boot sector, root directory entries, label.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace jobtest {

using Sector = std::array<uint8_t, 512>;

struct RootEntry {
    std::string name;  // the 11 bytes as stored: "QORBIO  COM"
    uint8_t attributes = 0;
    uint32_t size = 0;
};

class KeyImage {
public:
    explicit KeyImage(std::filesystem::path file) : file_(std::move(file)) {}

    Sector sector(uint64_t lba) const;
    uint8_t partitionType() const { return sector(0)[0x1C2]; }
    uint8_t bootIndicator() const { return sector(0)[0x1BE]; }
    uint32_t partitionStart() const;
    uint32_t partitionSectors() const;
    Sector bootSector() const { return sector(partitionStart()); }
    // The root directory's entries up to the first free one.
    std::vector<RootEntry> rootEntries() const;

    // The label as mlabel shows it; empty when mtools cannot read the volume.
    std::string mtoolsLabel() const;
    // A file's bytes as mcopy copies them out.
    std::vector<uint8_t> mtoolsFile(const std::string& name) const;
    // fsck.fat -n on the partition: nothing to mend, except the remark about a label that the
    // boot sector keeps zero-padded where the root directory pads it with blanks (or, without a
    // label, zero bytes fsck.fat takes for an invalid label).
    ::testing::AssertionResult fsckAccepts(const std::string& label) const;

private:
    std::string mtoolsImage() const;

    std::filesystem::path file_;
};

// "QORBIO.COM" as the directory stores it: "QORBIO  COM".
std::string directoryName(const std::string& name);
uint16_t get16(const Sector& s, size_t at);
uint32_t get32(const Sector& s, size_t at);
bool haveFatTools();

}  // namespace jobtest
