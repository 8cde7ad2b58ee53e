// fsck.fat and mtools read what the engine writes: one key in every row of the FAT-type table, on
// both sides of each bound, at the FAT16 cluster limit and beyond it (a 4 GiB key).
#include <gtest/gtest.h>

#include <cctype>
#include <iterator>
#include <string>
#include <vector>

#include "FakeKey.h"
#include "FormatTestSupport.h"
#include "Referees.h"
#include "sdk/format/FatLayout.h"
#include "sdk/format/OnDiskFields.h"

namespace {

namespace f = sdk::record::boot;
namespace pe = sdk::record::entry;
constexpr size_t kEntry = sdk::record::kPartitionEntry;

using fmt_test::FakeKey;
using fmt_test::Get16;
using fmt_test::Get32;
using fmt_test::Quoted;
using fmt_test::RunCommand;

// partitionSectors is the size that picks the row. The formatted entry's sector count, read back
// as p, can be smaller.
struct KeyCase {
    uint32_t partitionSectors;  // before any shortening
    const char* why;
};

// Each key is made 63 sectors larger than its row's size (see the FakeKey below), and the volume
// starts at sector 63. The rows include sizes on both sides of the FAT12/FAT16 bound at 30000, the
// 16-bit to 32-bit total change at 65535/65536, and the clusters-per-sector steps.
const KeyCase kKeys[] = {
    {1000, "FAT12, one-sector FAT"},
    {1395, "FAT12, FAT grown by one sector"},
    {15999, "FAT12, 4 per cluster"},
    {16000, "FAT12, the bound without a row"},
    {16001, "FAT12, 8 per cluster"},
    {29999, "FAT12, last"},
    {30000, "FAT16, 1 per cluster"},
    {30992, "FAT16, FAT grown by one sector"},
    {32680, "partition type 0x04"},
    {60000, "FAT16, 1 per cluster, last"},
    {60001, "FAT16, 2 per cluster"},
    {65535, "16-bit total"},
    {65536, "32-bit total"},
    {120000, "2 per cluster, last"},
    {120001, "4 per cluster"},
    {240000, "4 per cluster, last"},
    {240001, "8 per cluster"},
    {249937, "the worked example"},
    {262141, "partition type 0x0E"},
    {500000, "8 per cluster, last"},
    {500001, "16 per cluster"},
    {1000000, "16 per cluster, last"},
    {1000001, "32 per cluster"},
    {2097344, "the cluster limit"},
    {2097345, "one above the limit"},
    {8388608 - 63, "4 GiB key"},
};

// fsck.fat reads a short label followed by zero bytes, as the boot sector holds it, as a label
// other than the root directory's blank-padded one. That remark, and only that, is expected.
std::vector<std::string> expectedRemarks(const std::string& label) {
    // An 11-character label fills the boot sector field with no zero padding, so no remark is
    // expected. Any shorter label yields the three-line label-mismatch report.
    if (label.size() == 11) return {};
    return {"Volume label '" + label + "' stored in root directory and label '" + label +
                "' stored in boot sector and different.",
            "  Auto-copying volume label from root directory to boot sector.",
            "Leaving filesystem unchanged."};
}

// The number in "N bytes free" (mdir groups digits with blanks), or -1.
long long freeBytes(const std::string& mdirOutput) {
    // The scan walks back from " bytes free" over digits and blanks, then drops the blanks. For
    // example, "1 234 567 bytes free" yields 1234567. If the scan gathers no digit, the result is
    // -1.
    const size_t end = mdirOutput.find(" bytes free");
    if (end == std::string::npos) return -1;
    size_t begin = end;
    while (begin > 0 && (std::isdigit(static_cast<unsigned char>(mdirOutput[begin - 1])) ||
                         mdirOutput[begin - 1] == ' ')) {
        --begin;
    }
    std::string digits;
    for (size_t i = begin; i < end; ++i) {
        if (mdirOutput[i] != ' ') digits += mdirOutput[i];
    }
    return digits.empty() ? -1 : std::stoll(digits);
}

// ZD_REQUIRE_TEMPLATES skips the test when the SDKBIN resources are absent, so the fsck and mtools
// checks never run against a key formatted without them.
TEST(Referees, FsckAndMtoolsAcceptEveryRow) {
    ZD_REQUIRE_TEMPLATES();
    // The labels alternate by row, so odd rows use the full 11-character label (no remarks) and
    // even rows use the 8-character one (the mismatch remarks).
    const std::string labels[] = {"DATAKITE", "QORDATAKITE"};
    for (size_t i = 0; i < std::size(kKeys); ++i) {
        const KeyCase& c = kKeys[i];
        const std::string& label = labels[i % 2];
        SCOPED_TRACE(std::to_string(c.partitionSectors) + ": " + c.why);
        // The 63 extra sectors hold the space before the volume. The boot sector is read back from
        // sector 63 below.
        FakeKey key(c.partitionSectors + 63);
        sdk::FormatRequest request = fmt_test::FreshRequest();
        request.SetLabel(label);
        ASSERT_EQ(fmt_test::Format(key, request), 0u);
        const fmt_test::Sector bs = key.sector(63);
        // The sector count is read from the partition entry, not taken from the row, because the
        // engine may shorten the partition.
        const uint32_t p = Get32(key.sector(0), kEntry + pe::kSectorCount);
        const uint32_t clusters =
            sdk::ClusterCount(p, Get16(bs, f::kSectorsPerFat), bs[f::kSectorsPerCluster]);
        // Every row, including the 4 GiB key, must stay at or below 65524 clusters.
        EXPECT_LE(clusters, 65524u);

        fmt_test::ScratchFolder folder;
        const auto image = folder / "key.img";
        const auto partition = folder / "partition.img";
        key.saveImage(image);
        // fsck.fat gets only the p sectors of the partition. mtools reads the whole image at a
        // byte offset instead.
        key.saveImage(partition, 63, p);

        const auto fsck = RunCommand("fsck.fat -n " + Quoted(partition));
        const auto remarks = fmt_test::FsckRemarks(fsck.output);
        EXPECT_EQ(remarks, expectedRemarks(label)) << fsck.output;
        // The test expects exit code 0 when fsck reports nothing, and 1 when it reports the label
        // remarks.
        EXPECT_EQ(fsck.exitCode, remarks.empty() ? 0 : 1) << fsck.output;
        // "1 files" is the root directory's label entry, and "0/N" means none of the N computed
        // clusters are in use.
        EXPECT_NE(fsck.output.find(" 1 files, 0/" + std::to_string(clusters) + " clusters"),
                  std::string::npos)
            << fsck.output;

        // mtools' "@@" suffix gives the byte offset of the volume inside the image: 63 * 512 =
        // 32256.
        const std::string at = Quoted(image.string() + "@@" + std::to_string(63 * 512));
        const auto info = RunCommand("minfo -i " + at + " ::");
        EXPECT_EQ(info.exitCode, 0) << info.output;
        EXPECT_NE(
            info.output.find("sectors per fat: " + std::to_string(Get16(bs, f::kSectorsPerFat))),
            std::string::npos)
            << info.output;
        const auto dir = RunCommand("mdir -i " + at + " ::");
        EXPECT_EQ(dir.exitCode, 0) << dir.output;
        EXPECT_NE(dir.output.find("Volume in drive : is " + label), std::string::npos)
            << dir.output;
        // A fresh volume must report every cluster as free. For example, 1000 clusters of 8
        // sectors give 1000 * 8 * 512 = 4096000 bytes.
        EXPECT_EQ(freeBytes(dir.output),
                  static_cast<long long>(clusters) * bs[f::kSectorsPerCluster] * 512)
            << dir.output;
    }
}

// Without a label the boot sector's label field holds 11 zero bytes: the only remark is about
// that field.
TEST(Referees, UnlabelledKeyWithoutLabelEntry) {
    ZD_REQUIRE_TEMPLATES();
    FakeKey key(250000);
    sdk::FormatRequest request = fmt_test::FreshRequest();
    // With the entry flag off, no label entry is written, so fsck counts 0 files.
    request.SetWriteLabelEntry(0);
    ASSERT_EQ(fmt_test::Format(key, request), 0u);
    fmt_test::ScratchFolder folder;
    const auto partition = folder / "partition.img";
    // The partition is 250000 - 63 = 249937 sectors, which is the "worked example" row, and 31207
    // clusters are expected for it.
    key.saveImage(partition, 63, 250000 - 63);
    const auto fsck = RunCommand("fsck.fat -n " + Quoted(partition));
    const std::vector<std::string> expected = {"Label '' stored in boot sector is not valid.",
                                               "  Auto-removing label from boot sector.",
                                               "Leaving filesystem unchanged."};
    EXPECT_EQ(fmt_test::FsckRemarks(fsck.output), expected) << fsck.output;
    EXPECT_EQ(fsck.exitCode, 1) << fsck.output;
    EXPECT_NE(fsck.output.find(" 0 files, 0/31207 clusters"), std::string::npos) << fsck.output;
    const auto dir = RunCommand("mdir -i " + Quoted(partition) + " ::");
    EXPECT_EQ(dir.exitCode, 0) << dir.output;
    EXPECT_NE(dir.output.find("has no label"), std::string::npos) << dir.output;
}

// A key that reports more sectors per track than CHS can hold: sfdisk finds nothing wrong with
// the partition table, file(1) decodes its CHS fields as beyond CHS (cylinder 1023, head 254,
// sector 63), and fsck.fat and mtools accept the volume the LBA fields point to.
TEST(Referees, AKeyWithMoreThan63SectorsPerTrackKeepsAValidPartitionTable) {
    ZD_REQUIRE_TEMPLATES();
    // Both values exceed 63. Here the partition is expected to start at sector 64 or 200, not at
    // sector 63.
    for (const uint8_t sectorsPerTrack : {uint8_t{64}, uint8_t{200}}) {
        SCOPED_TRACE(int(sectorsPerTrack));
        FakeKey key(120000);
        key.sectorsPerTrack = sectorsPerTrack;
        // The cylinder count is what remains after 16 heads of that track size: 120000 / 1024 =
        // 117 for 64, and 120000 / 3200 = 37 for 200.
        key.cylinders = uint16_t(120000 / (16 * sectorsPerTrack));
        sdk::FormatRequest request = fmt_test::FreshRequest();
        request.SetLabel("WIDETRACKS");
        ASSERT_EQ(fmt_test::Format(key, request), 0u);
        const uint32_t start = Get32(key.sector(0), kEntry + pe::kFirstSector);
        const uint32_t p = Get32(key.sector(0), kEntry + pe::kSectorCount);
        // The partition must begin one full track in, at the reported sectors-per-track value.
        ASSERT_EQ(start, sectorsPerTrack);

        fmt_test::ScratchFolder folder;
        const auto image = folder / "key.img";
        const auto partition = folder / "partition.img";
        key.saveImage(image);
        key.saveImage(partition, start, p);
        const auto verify = RunCommand("sfdisk -V " + Quoted(image.string()));
        EXPECT_EQ(verify.exitCode, 0) << verify.output;
        EXPECT_NE(verify.output.find("No errors detected"), std::string::npos) << verify.output;
        const auto table = RunCommand("file -b " + Quoted(image.string()));
        // Both CHS triples are expected to be 1023/254/63, while the LBA start sector still equals
        // the track size.
        EXPECT_NE(table.output.find("start-CHS (0x3ff,254,63), end-CHS (0x3ff,254,63), "
                                    "startsector " + std::to_string(start)),
                  std::string::npos)
            << table.output;
        const auto fsck = RunCommand("fsck.fat -n " + Quoted(partition));
        EXPECT_EQ(fmt_test::FsckRemarks(fsck.output), expectedRemarks("WIDETRACKS"))
            << fsck.output;
        // The mtools offset follows the actual start: 64 * 512 = 32768 or 200 * 512 = 102400
        // bytes.
        const std::string at = Quoted(image.string() + "@@" + std::to_string(start * 512));
        const auto dir = RunCommand("mdir -i " + at + " ::");
        EXPECT_NE(dir.output.find("Volume in drive : is WIDETRACKS"), std::string::npos)
            << dir.output;
    }
}

}  // namespace
