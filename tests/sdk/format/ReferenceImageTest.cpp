// The engine's first sectors compared byte for byte with reference images: the master boot record,
// the boot sector, the first sector of each FAT and the root directory's first sector, formatted
// with a fixed wall clock (so a fixed serial). The reference files were read by fsck.fat and
// mtools as whole images, and each parameter is worked out by hand in their header comments;
// they do not come from the code under test at run time.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "FakeKey.h"
#include "FormatTestSupport.h"
#include "os/Resources.h"
#include "sdk/format/FatFormatter.h"
#include "sdk/format/FatLayout.h"
#include "sdk/format/OnDiskFields.h"

namespace {

using fmt_test::FakeKey;
using fmt_test::FreshRequest;
using fmt_test::Get16;
using fmt_test::Get32;

// 2023-11-14 22:13:20 UTC.
constexpr std::time_t kFixedTime = 1700000000;

struct ReferenceCase {
    const char* name;  // the file is reference/<name>.hex
    uint32_t keySectors;
    const char* label;  // nullptr: none
    bool startupDisk;   // the start-up disk's boot record and request
};

const ReferenceCase kCases[] = {
    {"fat12", 8192, "REFERENCE12", false},
    {"fat16", 250000, "DATAKITE", false},
    {"startup", 16384, nullptr, true},
};

// The bootable format's request: the start-up disk's boot record (BIN 214) as the boot sector, an
// active partition and no label entry (the label comes after the system files).
void SetUpStartupDisk(sdk::FormatRequest& request) {
    const auto record = os::findResource("BIN", 214);
    ASSERT_GE(record.size(), 512u);
    request.SetBootSector(record.data());
    request.SetActivePartition(1);
    request.SetWriteLabelEntry(0);
}

std::string HexDump(const FakeKey& key, const std::vector<uint32_t>& sectors) {
    std::string out;
    char line[80];
    for (const uint32_t lba : sectors) {
        out += "sector " + std::to_string(lba) + "\n";
        const fmt_test::Sector s = key.sector(lba);
        for (size_t row = 0; row < s.size(); row += 16) {
            int n = std::snprintf(line, sizeof line, "%03zx:", row);
            for (size_t i = 0; i < 16; ++i) {
                n += std::snprintf(line + n, sizeof line - n, " %02x", s[row + i]);
            }
            out += std::string(line, static_cast<size_t>(n)) + "\n";
        }
    }
    return out;
}

// The reference file without its comment lines.
std::string ReadReference(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::string out;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line[0] != '#') out += line + "\n";
    }
    return out;
}

// The first line where the two dumps differ, with the sector it is in.
std::string FirstDifference(const std::string& expected, const std::string& actual) {
    std::istringstream e(expected), a(actual);
    std::string sector;
    for (int n = 1;; ++n) {
        std::string el, al;
        const bool more = static_cast<bool>(std::getline(e, el));
        if (!std::getline(a, al) && !more) return "no line";
        if (el.rfind("sector", 0) == 0) sector = el;
        if (el != al) {
            return sector + ", line " + std::to_string(n) + ":\n  want " + el + "\n  got  " + al;
        }
    }
}

void PrintTo(const ReferenceCase& c, std::ostream* os) { *os << c.name; }

class ReferenceImage : public ::testing::TestWithParam<ReferenceCase> {};

TEST_P(ReferenceImage, FirstSectorsMatchByteForByte) {
    ZD_REQUIRE_TEMPLATES();
    const ReferenceCase& c = GetParam();
    FakeKey key(c.keySectors);
    sdk::FormatRequest request = FreshRequest();
    if (c.label != nullptr) request.SetLabel(c.label);
    if (c.startupDisk) SetUpStartupDisk(request);
    sdk::FatFormatter formatter(key, fmt_test::kHandle, nullptr, [] { return kFixedTime; });
    ASSERT_EQ(formatter.Execute(request), 0u);

    // Where the sectors are comes from the reference's own partition entry and parameter block.
    namespace f = sdk::record::boot;
    const uint32_t start = Get32(key.sector(0), sdk::record::kPartitionEntry +
                                                    sdk::record::entry::kFirstSector);
    const uint32_t fatSectors = Get16(key.sector(start), f::kSectorsPerFat);
    const uint32_t fat1 = start + sdk::fat::kReservedSectors;
    const std::string actual =
        HexDump(key, {0, start, fat1, fat1 + fatSectors, fat1 + 2 * fatSectors});

    const auto file =
        std::filesystem::path(ZD_FORMAT_REFERENCE_DIR) / (std::string(c.name) + ".hex");
    const std::string expected = ReadReference(file);
    ASSERT_FALSE(expected.empty()) << file;
    if (actual != expected) {
        const auto written = std::filesystem::temp_directory_path() /
                             ("zd-reference-" + std::string(c.name) + ".actual.hex");
        std::ofstream(written) << actual;
        ADD_FAILURE() << c.name << " differs from " << file << " at "
                      << FirstDifference(expected, actual) << "\nthis run's dump: " << written;
    }
}

INSTANTIATE_TEST_SUITE_P(Images, ReferenceImage, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
