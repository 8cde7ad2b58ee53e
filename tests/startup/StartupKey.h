#pragma once
// A key image made a start-up disk the way the bootable format makes one: formatted by our engine
// with the start-up disk's request, then QORBIO.COM, QORDOS.COM and COMMAND.COM copied in with
// mtools (hidden only, in that order), then the label set. mtools stands in for the system's
// file and label operations that the format job uses on a real key.
#include <array>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "ImageSectorAccess.h"

namespace startup_test {

using Sector = std::array<uint8_t, 512>;

// A key and what the engine must lay out on it.
struct KeyCase {
    const char* name;
    uint32_t sectors;  // all of them usable (the public area)
    ReportedGeometry reported;
    bool sixHeads32Sectors;  // the host check asked for the geometry override
    int fatBits;
    uint8_t sectorsPerCluster;
    uint16_t heads;
    uint16_t sectorsPerTrack;
    uint32_t startSector;
    uint32_t partitionSectors;
    uint8_t engineType;     // the partition type the engine chooses
    uint8_t partitionType;  // the type on the key, after the request's hook
};

void PrintTo(const KeyCase& c, std::ostream* os);

KeyCase key64MiB();           // FAT16, 4 sectors per cluster
KeyCase key8MiB();            // FAT12, 8 sectors per cluster
KeyCase key32MiB6x32();       // the 6-head/32-sector override, 16-bit total sectors
KeyCase key256MiB();          // above 262,140 sectors: the hook turns 0x0E into 6
KeyCase key512MiB();          // above 1,000,000 sectors: 32 per cluster; reports 255/63

inline const std::string kLabel = "STARTUPKEY";

struct SystemFile {
    const char* name;
    uint32_t resource;
};
// In the order the job writes them.
inline constexpr SystemFile kSystemFiles[] = {
    {"QORBIO.COM", 212}, {"QORDOS.COM", 213}, {"COMMAND.COM", 211}};

std::vector<uint8_t> resourceBytes(const char* type, uint32_t id);

class StartupKey {
public:
    StartupKey(std::filesystem::path file, const KeyCase& key);

    // RunFormat with the bootable request; `withHook` false formats with a plain FormatRequest
    // set up alike, to see what the engine chooses by itself.
    ::testing::AssertionResult format(bool withHook = true);
    // The system files except `leaveOut`, then the label.
    ::testing::AssertionResult copySystemFiles(std::string_view leaveOut = {});
    ::testing::AssertionResult setLabel(const std::string& label);
    // The first root entries: the files copied, in order, hidden only, then the label.
    ::testing::AssertionResult checkRootDirectory(std::string_view leaveOut = {}) const;
    // fsck.fat -n on the partition: no remark but the one about a zero-padded boot-sector label.
    ::testing::AssertionResult checkFileSystem() const;

    // All of the above: a start-up key ready to boot.
    ::testing::AssertionResult build(std::string_view leaveOut = {});

    Sector sector(uint32_t lba) const;
    uint32_t partitionStart() const;
    uint32_t partitionSectors() const;
    const std::filesystem::path& file() const { return file_; }
    // The wall-clock seconds between which the engine drew the serial number.
    std::time_t formatStarted() const { return started_; }
    std::time_t formatEnded() const { return ended_; }

private:
    std::string mtoolsImage() const;

    std::filesystem::path file_;
    KeyCase key_;
    std::time_t started_ = 0;
    std::time_t ended_ = 0;
};

uint16_t get16(const Sector& s, size_t offset);
uint32_t get32(const Sector& s, size_t offset);

}  // namespace startup_test
