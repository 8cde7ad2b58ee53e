// datakite-format as a whole process: what it writes, read back by fsck.fat and mtools, on each
// Windows family, with each option that changes the layout; and its refusals.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "ToolTestSupport.h"

namespace dktest {
namespace {

using Args = std::vector<std::string>;

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// The image fsck.fat accepts without a remark, and mtools reads with its label. The system's
// label step after the engine sets the label in the root directory and in the boot sector alike,
// whatever label entry the engine wrote.
void expectReadable(const std::filesystem::path& image, const std::string& label) {
    const FsckResult fsck = CheckPartition(image);
    EXPECT_TRUE(fsck.remarks.empty()) << fsck.output;
    EXPECT_EQ(fsck.exitCode, 0) << fsck.output;
    const auto info = Mtools(image, "minfo");
    EXPECT_EQ(info.exitCode, 0) << info.output;
    const auto dir = Mtools(image, "mdir");
    EXPECT_EQ(dir.exitCode, 0) << dir.output;
    EXPECT_TRUE(contains(dir.output,
                         label.empty() ? "has no label" : "Volume in drive : is " + label))
        << dir.output;
}

// Every family with a format path: the same layout, through its own executor.
TEST(DatakiteFormatProcess, FormatsOnEveryFamily) {
    for (const char* family : {"98", "98se", "me", "2000sp2", "2000", "xp"}) {
        SCOPED_TRACE(family);
        ScratchFolder folder;
        const auto image = folder / "key.img";
        const auto run = RunDatakiteFormat(
            {"--image", image.string(), "--size", "16M", "--label", "QORDATAKITE", "--family", family});
        ASSERT_EQ(run.exitCode, 0) << run.output;
        // The key as the listener found it, before anything was written.
        EXPECT_TRUE(contains(run.output, "datakite-format: key E:\\, 16777216 bytes, firmware "
                                         "4.30, serial DK0123456789ABCD\n"))
            << run.output;
        EXPECT_TRUE(contains(run.output, "datakite-format: formatted E: FAT16, 32705 sectors from "
                                         "sector 63, 1 sectors per cluster, label QORDATAKITE\n"))
            << run.output;
        EXPECT_TRUE(contains(run.output, "] 100%")) << run.output;
        EXPECT_EQ(std::filesystem::file_size(image), 16u << 20);
        expectReadable(image, "QORDATAKITE");
    }
}

// Keys below firmware 2.70 are known by their interface's names (their disk names only the flash
// family) and are formatted like any other, on the families that announce interfaces.
TEST(DatakiteFormatProcess, OlderFirmwareIsFormatted) {
    for (const char* family : {"2000", "xp"}) {
        for (const char* firmware : {"2.50", "2.51", "2.53", "2.69"}) {
            SCOPED_TRACE(std::string(family) + " " + firmware);
            ScratchFolder folder;
            const auto image = folder / "key.img";
            const auto run = RunDatakiteFormat({"--image", image.string(), "--size", "16M", "--label",
                                                "OLDKEY", "--family", family, "--firmware", firmware});
            ASSERT_EQ(run.exitCode, 0) << run.output;
            EXPECT_TRUE(contains(run.output, std::string("firmware ") + firmware + ", serial"))
                << run.output;
            expectReadable(image, "OLDKEY");
        }
    }
}

struct LayoutCase {
    const char* what;
    Args options;
    std::string label;
    uint32_t start;        // partition's first sector
    uint32_t sectors;      // partition's length
    uint8_t bootIndicator;
    uint16_t heads;        // as the boot sector records them
    uint8_t sectorsPerCluster;
};

// Options that change the layout, each visible in the records and accepted by the referees.
TEST(DatakiteFormatProcess, OptionsShapeTheLayout) {
    const LayoutCase cases[] = {
        {"plain format", {"--size", "64M", "--label", "DATAKITE"}, "DATAKITE", 63, 131009,
         0x00, 16, 4},
        {"active", {"--size", "64M", "--active"}, "", 63, 131009, 0x80, 16, 4},
        {"key reports no geometry", {"--size", "64M", "--geometry", "0/0/0", "--label", "ZERO"},
         "ZERO", 63, 131009, 0x00, 6, 4},
        {"255 heads", {"--size", "250000s", "--geometry", "15/255/63", "--label", "K"}, "K",
         63, 249937, 0x00, 255, 8},
        {"custom geometry", {"--size", "32M", "--custom-geometry", "6/32", "--label", "SIX"},
         "SIX", 32, 65504, 0x00, 6, 2},
        {"no label entry", {"--size", "8M", "--label", "DATAKITE", "--no-label-entry"},
         "DATAKITE", 63, 16321, 0x00, 16, 8},
        {"FAT12", {"--size", "4M", "--label", "SMALL"}, "SMALL", 63, 8129, 0x00, 16, 4},
        // The FAT16 cluster limit: the rest of the key stays unpartitioned.
        {"4 GiB key", {"--size", "4G", "--label", "BIG"}, "BIG", 63, 2097344, 0x00, 16, 32},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchFolder folder;
        const auto image = folder / "key.img";
        Args args{"--image", image.string()};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const auto run = RunDatakiteFormat(args);
        ASSERT_EQ(run.exitCode, 0) << run.output;
        const Partition p = FirstPartition(image);
        EXPECT_EQ(p.start, c.start);
        EXPECT_EQ(p.sectors, c.sectors);
        EXPECT_EQ(ReadSector(image, 0)[0x1BE], c.bootIndicator);
        // Made sparse: only the records take blocks, not the key's size.
        const auto blocks = zdtest::runHostTool({"stat", "-c", "%b*%B", image.string()});
        ASSERT_EQ(blocks.exitCode, 0) << blocks.output;
        const size_t star = blocks.output.find('*');
        EXPECT_LT(std::stoull(blocks.output) * std::stoull(blocks.output.substr(star + 1)),
                  uint64_t{4} << 20)
            << blocks.output;
        const Sector boot = ReadSector(image, c.start);
        EXPECT_EQ(Le16(boot, 0x1A), c.heads);
        EXPECT_EQ(Le32(boot, 0x1C), c.start);
        EXPECT_EQ(boot[0x0D], c.sectorsPerCluster);
        expectReadable(image, c.label);
    }
}

Sector customBootSector() {
    Sector s(512, 0);
    const uint8_t head[] = {0xEB, 0x58, 0x90, 'C', 'U', 'S', 'T', 'O', 'M', ' ', ' '};
    std::memcpy(s.data(), head, sizeof head);
    s[0x0C] = 0x02;  // 512 bytes per sector, 1 per cluster, 1 reserved, 2 FATs: a real one's
    s[0x0D] = 1;
    s[0x0E] = 1;
    s[0x10] = 2;
    s[0x15] = 0xF8;  // media, drive number and extended signature: kept from a supplied sector
    s[0x24] = 0x80;
    s[0x26] = 0x29;
    // Code from 0x3E on: a sector without any there is not taken for a boot sector to keep.
    for (size_t i = 0x3E; i < 0x1FE; ++i) s[i] = static_cast<uint8_t>(i);
    s[0x1FE] = 0x55;
    s[0x1FF] = 0xAA;
    return s;
}

// A supplied boot sector keeps its jump, name and code; a later format keeps the key's records
// unless told not to.
TEST(DatakiteFormatProcess, BootSectorFileAndReuse) {
    ScratchFolder folder;
    const auto image = folder / "key.img";
    const auto file = folder / "boot.bin";
    const Sector custom = customBootSector();
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(custom.data()), 512);

    auto run = RunDatakiteFormat({"--image", image.string(), "--size", "16M", "--label",
                                  "CUSTOM", "--boot-sector", file.string()});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    auto codeKept = [&] {
        const Sector boot = ReadSector(image, 63);
        return std::memcmp(boot.data(), custom.data(), 11) == 0 &&
               std::memcmp(boot.data() + 0x3E, custom.data() + 0x3E, 0x1FE - 0x3E) == 0;
    };
    EXPECT_TRUE(codeKept());
    EXPECT_EQ(std::memcmp(ReadSector(image, 63).data() + 0x36, "FAT16   ", 8), 0);
    expectReadable(image, "CUSTOM");

    // No size: the image's own.
    run = RunDatakiteFormat({"--image", image.string(), "--label", "AGAIN"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(codeKept()) << "the key's records are reused";
    expectReadable(image, "AGAIN");

    // Reused records without the engine's label entry: the system's label step sets it; and
    // no label at all.
    run = RunDatakiteFormat({"--image", image.string(), "--label", "AGAIN", "--no-label-entry"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(codeKept());
    expectReadable(image, "AGAIN");
    run = RunDatakiteFormat({"--image", image.string()});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    expectReadable(image, "");

    run = RunDatakiteFormat({"--image", image.string(), "--label", "AGAIN", "--no-reuse"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_FALSE(codeKept());
    EXPECT_EQ(std::memcmp(ReadSector(image, 63).data() + 3, "TSN01.01", 8), 0);
}

// Keys the job does not format: the application's own text says why, the exit status is 1, and
// the key was never written.
TEST(DatakiteFormatProcess, RefusalsAreToldInTheApplicationsWords) {
    struct RefusedCase {
        Args options;
        const char* text;
    };
    const RefusedCase cases[] = {
        {{"--firmware", "1.11"}, "The connected device is not supported."},
        {{"--firmware", "2.52"}, "The connected device is not supported."},
        {{"--firmware", "2.52"},
         "datakite-format: a device was found, but it is not a supported Datakite: its firmware "
         "2.52 is not one this utility formats (2.50, 2.51, or 2.53 and later)\n"},
        {{"--write-protected"}, "The Datakite is write protected.\nPlease remove the write "
                                "protection and restart the utility.\n"},
        {{"--private-zone-open", "--bootable"},
         "Datakite can boot from the public zone only.\nPlease logout of the private zone.\n"},
        {{"--device-flags", "3"}, "This application does not support the current configuration"},
        {{"--device-flags", "14", "--bootable"}, "does not support the current configuration"},
        {{"--family", "nt4"}, "No device detected\n"},  // the SDK watches no devices there
    };
    for (const RefusedCase& c : cases) {
        SCOPED_TRACE(c.text);
        ScratchFolder folder;
        const auto image = folder / "key.img";
        Args args{"--image", image.string(), "--size", "1M"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const auto run = RunDatakiteFormat(args);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_TRUE(contains(run.output, c.text)) << run.output;
        EXPECT_FALSE(contains(run.output, "formatted")) << run.output;
        EXPECT_FALSE(contains(run.output, "OK to terminate")) << "a terminal has no OK button";
        EXPECT_FALSE(std::filesystem::exists(image)) << "the image this run made is gone";
    }
}

// A refused run leaves an image that was there before as it was.
TEST(DatakiteFormatProcess, ARefusedRunKeepsAnImageThatWasThere) {
    ScratchFolder folder;
    const auto image = folder / "key.img";
    std::ofstream(image, std::ios::binary) << std::string(1024 * 1024, '\x5A');
    const auto run =
        RunDatakiteFormat({"--image", image.string(), "--size", "1M", "--write-protected"});
    EXPECT_EQ(run.exitCode, 1) << run.output;
    ASSERT_TRUE(std::filesystem::exists(image));
    for (uint32_t lba : {0u, 63u, 64u}) EXPECT_EQ(ReadSector(image, lba), Sector(512, 0x5A));
}

// Bad input: a clear error, exit status 2, and no image made.
TEST(DatakiteFormatProcess, BadInputExitsWith2AndMakesNoImage) {
    ScratchFolder folder;
    const auto image = folder / "key.img";
    const auto odd = folder / "odd.img";
    std::ofstream(odd, std::ios::binary) << std::string(1000, '\0');
    struct BadCase {
        Args args;
        std::string error;
    };
    const BadCase cases[] = {
        {{"--image", image.string(), "--size", "1000"},
         "1000 bytes is not a whole number of 512-byte sectors"},
        {{"--image", image.string()}, "does not exist; --size is needed"},
        {{"--image", image.string(), "--size", "1M", "--bogus"}, "unknown option \"--bogus\""},
        {{"--image", image.string(), "--size", "1M", "--boot-sector", (folder / "none").string()},
         "no such file"},
        {{"--image", image.string(), "--size", "1M", "--boot-sector", odd.string()},
         "holds 1000 bytes, a boot sector 512"},
        {{"--image", image.string(), "--size", "1M", "--boot-sector", (folder / "").string()},
         "not a regular file"},
        {{"--image", (folder / "missing" / "key.img").string(), "--size", "1M"}, "cannot open"},
        {{"--image", odd.string()}, "1000 bytes is not a whole number"},
        {{"--size", "1M"}, "either --image FILE or --device auto|/dev/sdX is needed"},
        {{"--image", image.string(), "--size", "1M", "--label", "A.B"},
         "The following characters cannot be used *\\\":;|\\/=+?><[].,"},
    };
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.error);
        const auto run = RunDatakiteFormat(c.args);
        EXPECT_EQ(run.exitCode, 2) << run.output;
        EXPECT_TRUE(contains(run.output, "datakite-format: ")) << run.output;
        EXPECT_TRUE(contains(run.output, c.error)) << run.output;
        EXPECT_FALSE(std::filesystem::exists(image));
    }
    EXPECT_EQ(std::filesystem::file_size(odd), 1000u);
}

// 512 bytes that are no FAT boot sector (here a master boot record's start) are refused before
// anything is made: the volume would be misread ("Dirty bit is set").
TEST(DatakiteFormatProcess, ABootSectorFileThatIsNoBootSectorIsRefused) {
    ScratchFolder folder;
    const auto image = folder / "key.img";
    const auto file = folder / "mbr.bin";
    Sector mbr(512, 0);
    const uint8_t code[] = {0xFA, 0x33, 0xC0, 0x8E, 0xD0, 0xBC, 0x00, 0x7C};
    std::memcpy(mbr.data(), code, sizeof code);
    mbr[0x1BE] = 0x80;
    mbr[0x1FE] = 0x55;
    mbr[0x1FF] = 0xAA;
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(mbr.data()), 512);
    const auto run = RunDatakiteFormat(
        {"--image", image.string(), "--size", "16M", "--boot-sector", file.string()});
    EXPECT_EQ(run.exitCode, 2) << run.output;
    EXPECT_TRUE(contains(run.output, "is no FAT boot sector: it does not start with a jump"))
        << run.output;
    EXPECT_FALSE(std::filesystem::exists(image));
}

TEST(DatakiteFormatProcess, HelpNamesTheOptions) {
    const auto run = RunDatakiteFormat({"--help"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(contains(run.output, "Usage: datakite-format --image FILE")) << run.output;
}

}  // namespace
}  // namespace dktest
