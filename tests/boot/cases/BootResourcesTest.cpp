// The bytes the format engine and the bootable format rely on, straight from the embedded
// resources.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "os/Resources.h"

namespace {

// Every resource in these tests is looked up in this one language.
constexpr uint16_t kEnglish = 1033;

std::span<const uint8_t> resource(std::string_view type, uint32_t id) {
    return os::findResource(type, id, kEnglish);
}

// The caller must keep offset + size inside data; no bounds check is made.
std::string textAt(std::span<const uint8_t> data, size_t offset, size_t size) {
    return {data.begin() + static_cast<ptrdiff_t>(offset),
            data.begin() + static_cast<ptrdiff_t>(offset + size)};
}

// Reads little-endian: the byte at offset is the lowest, so bytes 55 AA at 0x1FE give 0xAA55.
uint32_t valueAt(std::span<const uint8_t> data, size_t offset, size_t width) {
    uint32_t v = 0;
    for (size_t i = width; i-- > 0;) v = v << 8 | data[offset + i];
    return v;
}

// Offset of `text` followed by a NUL inside data[0, end), or npos.
size_t findTerminated(std::span<const uint8_t> data, std::string_view text, size_t end) {
    // The needle includes the NUL, so a message matches only where it ends right at a terminator,
    // not as the start of a longer text.
    const std::string needle = std::string(text) + '\0';
    const auto it = std::search(data.begin(), data.begin() + static_cast<ptrdiff_t>(end),
                                needle.begin(), needle.end());
    // Only the first end bytes are searched, so a match must lie wholly before end.
    return it == data.begin() + static_cast<ptrdiff_t>(end)
               ? std::string::npos
               : static_cast<size_t>(it - data.begin());
}

bool contains(std::span<const uint8_t> data, std::string_view text) {
    return std::search(data.begin(), data.end(), text.begin(), text.end()) != data.end();
}

TEST(BootResources, AllPresentInEnglishWithWorkableSizes) {
    struct Case {
        const char* type;
        uint32_t id;
        // Equal minimum and maximum pin a resource to exactly 512 bytes, while a minimum of 513
        // requires more than one sector.
        size_t minSize;
        size_t maxSize;
    };
    // The limits are the load windows: QORBIO.COM must fit the boot record's 28 KiB,
    // QORDOS.COM the 16 KiB QORBIO.COM loads, COMMAND.COM the 60 KiB QORDOS.COM loads.
    const Case cases[] = {
        {"SDKBIN", 1, 512, 512},     {"SDKBIN", 2, 512, 512},
        {"BIN", 214, 512, 512},      {"BIN", 212, 513, 28 * 1024},
        {"BIN", 213, 513, 16 * 1024}, {"BIN", 211, 513, 60 * 1024},
    };
    for (const Case& c : cases) {
        // SCOPED_TRACE labels any failure in this iteration with the resource's type and id.
        SCOPED_TRACE(std::string(c.type) + " " + std::to_string(c.id));
        const auto data = resource(c.type, c.id);
        EXPECT_GE(data.size(), c.minSize);
        EXPECT_LE(data.size(), c.maxSize);
    }
}

TEST(BootResources, MasterBootRecordKeepsCodeAndMessagesBeforeTheDiskSignature) {
    const auto mbr = resource("SDKBIN", 1);
    ASSERT_EQ(mbr.size(), 512u);
    // The six bytes from 0x1B8 up to the partition table at 0x1BE (the disk signature and the two
    // bytes after it) must be zero.
    for (size_t i = 0x1B8; i < 0x1BE; ++i) EXPECT_EQ(mbr[i], 0) << "byte " << i;
    for (const char* message :
         {"Invalid partition table", "Error loading operating system", "Missing operating system"}) {
        // Each message must end with its NUL before 0x1B8, so the texts lie wholly before the disk
        // signature.
        EXPECT_NE(findTerminated(mbr, message, 0x1B8), std::string::npos) << message;
    }
}

TEST(BootResources, TemplateBootSectorHasTheTemplateValues) {
    const auto bs = resource("SDKBIN", 2);
    ASSERT_EQ(bs.size(), 512u);
    EXPECT_EQ(textAt(bs, 0x00, 3), "\xEB\x3C\x90");
    EXPECT_EQ(textAt(bs, 0x03, 8), "MSWIN4.1");
    struct Field {
        size_t offset;
        size_t width;
        uint32_t value;
    };
    const Field fields[] = {
        {0x0B, 2, 512}, {0x0D, 1, 8},  {0x0E, 2, 1},    {0x10, 1, 2},   {0x11, 2, 512},
        {0x13, 2, 16353}, {0x15, 1, 0xF8}, {0x16, 2, 6}, {0x18, 2, 63},  {0x1A, 2, 6},
        {0x1C, 4, 63},  {0x20, 4, 0},  {0x24, 1, 0x80}, {0x25, 1, 0},   {0x26, 1, 0x29},
        {0x27, 4, 0x36380FFD}, {0x1FE, 2, 0xAA55},
    };
    for (const Field& f : fields) {
        // Each field is read at its offset with its width; {0x13, 2, 16353} reads bytes 0x13 and
        // 0x14, low byte first. std::hex shows the failing offset in hex.
        EXPECT_EQ(valueAt(bs, f.offset, f.width), f.value) << "at 0x" << std::hex << f.offset;
    }
    EXPECT_EQ(textAt(bs, 0x2B, 11), "NO NAME    ");
    EXPECT_EQ(textAt(bs, 0x36, 8), "FAT12   ");
    // Two 11-byte, blank-padded names stored back to back.
    EXPECT_TRUE(contains(bs, "IO      SYSMSDOS   SYS"));
    for (const char* message :
         {"Invalid system disk", "Disk I/O error", "Replace the disk, and then press any key"}) {
        // The messages must end before the signature at 0x1FE.
        EXPECT_NE(findTerminated(bs, message, 0x1FE), std::string::npos) << message;
    }
}

TEST(BootResources, StartupBootRecordIsOurDos7BootSector) {
    const auto br = resource("BIN", 214);
    ASSERT_EQ(br.size(), 512u);
    EXPECT_EQ(textAt(br, 0x00, 3), "\xEB\x3C\x90");
    EXPECT_EQ(textAt(br, 0x03, 8), "QOR  7.0");
    EXPECT_EQ(valueAt(br, 0x0B, 2), 512u);
    EXPECT_EQ(valueAt(br, 0x0E, 2), 1u);
    EXPECT_EQ(valueAt(br, 0x10, 1), 2u);
    EXPECT_EQ(valueAt(br, 0x11, 2), 512u);
    EXPECT_EQ(valueAt(br, 0x26, 1), 0x29u);
    EXPECT_EQ(textAt(br, 0x2B, 11), "NO NAME    ");
    // This sector names FAT16 where the template sector names FAT12, while both have 512-byte
    // sectors and one reserved sector.
    EXPECT_EQ(textAt(br, 0x36, 8), "FAT16   ");
    EXPECT_EQ(valueAt(br, 0x1FE, 2), 0xAA55u);
    // The two loader names in the same 11-byte padded form, back to back.
    EXPECT_TRUE(contains(br, "QORBIO  COMQORDOS  COM"));
    EXPECT_TRUE(contains(br, "Non-System disk or disk error"));
    EXPECT_TRUE(contains(br, "Replace and press any key when ready"));
}

TEST(BootResources, CommandInterpreterNamesTheProductAndItsVersion) {
    const auto command = resource("BIN", 211);
    // The expected text ends in ZD_PROJECT_VERSION, so the interpreter's embedded banner must
    // carry the version this test is built with.
    EXPECT_TRUE(contains(command, std::string("Zuzu Doduzir start-up disk, version ") +
                                      ZD_PROJECT_VERSION));
    EXPECT_TRUE(contains(command, "Bad command or file name"));
}

}  // namespace
