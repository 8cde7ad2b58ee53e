// datakite-format runs the application's format job: a start-up disk with its system files in
// order, hidden, then the label, read by fsck.fat and mtools and started in QEMU; the engine-level
// options adjusting the job's own request.
#include <gtest/gtest.h>

#include "ToolTestSupport.h"
#include "boot/harness/QemuMachine.h"
#include "os/Resources.h"

namespace dktest {
namespace {

using Args = std::vector<std::string>;

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// This is one 32-byte directory entry: the 11-byte blank-padded name, the attribute byte at offset
// 11 and the size at offset 28.
struct Entry {
    std::string name;  // as stored: "QORBIO  COM"
    uint8_t attributes;
    uint32_t size;
};

// The root directory's entries up to the first free one.
std::vector<Entry> rootEntries(const std::filesystem::path& image) {
    // The root directory follows the reserved sectors and all FAT copies. For example, with 1
    // reserved sector and 2 FATs of 100 sectors each, it starts at the partition start plus 201.
    const Partition p = FirstPartition(image);
    const Sector boot = ReadSector(image, p.start);
    const uint64_t root = p.start + Le16(boot, 0x0E) + uint64_t{boot[0x10]} * Le16(boot, 0x16);
    std::vector<Entry> entries;
    // Offset 0x11 holds the count of root entries. Sixteen 32-byte entries fill a 512-byte sector,
    // so 512 entries span 32 sectors.
    for (uint64_t lba = root; lba < root + Le16(boot, 0x11) / 16; ++lba) {
        const Sector s = ReadSector(image, lba);
        for (size_t at = 0; at + 32 <= s.size(); at += 32) {
            // A first byte of 0 marks the first never-used entry and ends the listing. Entries
            // with any other first byte, deleted ones included, are returned.
            if (s[at] == 0) return entries;
            // The offsets are cast to long for iterator arithmetic. The name is the raw 11 bytes,
            // padding included.
            entries.push_back({std::string(s.begin() + long(at), s.begin() + long(at) + 11),
                               s[at + 11], Le32(s, at + 28)});
        }
    }
    return entries;
}

// This is the size of the BIN resource with the given id, which the matching system file on the
// disk must equal.
size_t resourceSize(uint32_t id) { return os::findResource("BIN", id).size(); }

TEST(DatakiteFormatJob, AStartupDiskOnEachFamily) {
    // Each family formats a fresh scratch image, so a failure in one family cannot carry into the
    // next.
    for (const char* family : {"xp", "2000sp2", "98", "98se", "me"}) {
        SCOPED_TRACE(family);
        ScratchFolder folder;
        const auto image = folder / "key.img";
        const auto run = RunDatakiteFormat({"--image", image.string(), "--size", "64M",
                                            "--bootable", "--label", "STARTUP", "--family",
                                            family});
        ASSERT_EQ(run.exitCode, 0) << run.output;
        EXPECT_TRUE(contains(run.output, "Your Datakite was formated successfully. \n"))
            << run.output;
        EXPECT_TRUE(contains(run.output, "datakite-format: formatted E: FAT16")) << run.output;
        // Offset 0x1BE is the status byte of the first partition-table entry, and 0x80 marks that
        // partition active.
        EXPECT_EQ(ReadSector(image, 0)[0x1BE], 0x80);
        const auto entries = rootEntries(image);
        // The root must hold exactly three system files followed by the volume label.
        ASSERT_EQ(entries.size(), 4u);
        const std::pair<const char*, uint32_t> files[] = {
            {"QORBIO  COM", 212}, {"QORDOS  COM", 213}, {"COMMAND COM", 211}};
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(entries[i].name, files[i].first);
            // 0x02 is the hidden attribute. The label entry checked below uses 0x08, the
            // volume-label attribute.
            EXPECT_EQ(entries[i].attributes, 0x02);
            EXPECT_EQ(entries[i].size, resourceSize(files[i].second));
        }
        EXPECT_EQ(entries[3].name, "STARTUP    ");
        EXPECT_EQ(entries[3].attributes, 0x08);
        // fsck.fat reports no remarks only if the FATs, the directory and the boot sector agree
        // with each other.
        const FsckResult fsck = CheckPartition(image);
        EXPECT_TRUE(fsck.remarks.empty()) << fsck.output;
        const auto dir = Mtools(image, "mdir", {"-a", "::"});
        // mdir finds the label through its own reading of the volume, independently of
        // rootEntries.
        EXPECT_TRUE(contains(dir.output, "Volume in drive : is STARTUP")) << dir.output;
        EXPECT_TRUE(contains(dir.output, "COMMAND  COM")) << dir.output;
    }
}

// With its private zone open a key is no start-up disk, but it formats plainly.
TEST(DatakiteFormatJob, APrivateZoneKeyFormatsPlainly) {
    ScratchFolder folder;
    const auto image = folder / "key.img";
    const auto run = RunDatakiteFormat(
        {"--image", image.string(), "--size", "16M", "--private-zone-open", "--label", "PLAIN"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const auto entries = rootEntries(image);
    // Only the label entry is in the root, so no system files were written on this key.
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name, "PLAIN      ");
}

// The engine-level options reach the start-up disk's request too: here the geometry.
TEST(DatakiteFormatJob, EngineOptionsAdjustTheJobsRequest) {
    ScratchFolder folder;
    const auto image = folder / "key.img";
    const auto run = RunDatakiteFormat({"--image", image.string(), "--size", "32M", "--bootable",
                                        "--custom-geometry", "6/32", "--label", "SIX"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const Partition p = FirstPartition(image);
    // With 32 sectors per track, the partition starts at LBA 32, the start of the second track.
    EXPECT_EQ(p.start, 32u);
    const Sector boot = ReadSector(image, p.start);
    // Boot-sector offsets 0x1A and 0x18 hold heads and sectors per track, which must be the 6/32
    // given to --custom-geometry.
    EXPECT_EQ(Le16(boot, 0x1A), 6u);
    EXPECT_EQ(Le16(boot, 0x18), 32u);
    // Bytes 3 to 10 are the OEM name field, which shows that the bootable request's own boot
    // sector was written.
    EXPECT_EQ(std::string(boot.begin() + 3, boot.begin() + 11), "QOR  7.0");
    EXPECT_EQ(rootEntries(image).size(), 4u);
}

TEST(DatakiteFormatJob, AStartupDiskStartsAPc) {
    ZD_SKIP_WITHOUT_QEMU();
    ScratchFolder folder;
    const auto image = folder / "key.img";
    const auto run = RunDatakiteFormat(
        {"--image", image.string(), "--size", "64M", "--bootable", "--label", "TOOLBOOT"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    zdtest::QemuMachine pc({.image = image});
    ASSERT_TRUE(pc.running()) << pc.error();
    // The run waits for the command prompt, which can appear only after the system files have
    // started.
    EXPECT_TRUE(pc.waitForText("C:\\>", zdtest::kBootTimeout)) << pc.screen() << pc.log();
}

}  // namespace
}  // namespace dktest
