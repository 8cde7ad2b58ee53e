// Our programs' version record: found in their ELF file and parsed, refused when damaged.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "ElfFixture.h"
#include "machine/ElfSection.h"
#include "machine/VersionSection.h"
#include "os/Process.h"

using machine::parseVersionSection;
using machine::readElfSection;

namespace {

// A minimal well-formed record has a header line with format 1, then the two quadruples. A BLOCK
// line follows, whose eight hex digits find later matches as two 16-bit halves. Its key=value
// strings are split at the first equals sign, so CompanyName gets A=B.
const std::string kRecord =
    "ZDVERSIONINFO 1\nFILEVERSION 1.2.3.4\nPRODUCTVERSION 5.6.7.8\nBLOCK 040904b0\n"
    "ProductVersion=5.6.7.8\nCompanyName=A=B\n";

// Each instance gets its own file, named after the process id and a running count. The destructor
// removes it through an error code, so it never throws.
class TempFile {
public:
    explicit TempFile(const std::string& bytes) {
        static int n = 0;
        path_ = std::filesystem::temp_directory_path() /
                ("zd-elf-" + std::to_string(os::processId()) + "-" + std::to_string(n++));
        std::ofstream(path_, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    }
    ~TempFile() {
        std::error_code ec;
        std::filesystem::remove(path_, ec);
    }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// Writes the bytes to a temporary file, reads the named section and returns it as text, or
// nothing. The file is removed when the function returns.
std::optional<std::string> section(const std::string& file, const std::string& name) {
    const TempFile f(file);
    const auto bytes = readElfSection(f.path(), name);
    if (!bytes) return std::nullopt;
    return std::string(bytes->begin(), bytes->end());
}

}  // namespace

TEST(ElfSection, FindsTheNamedSectionIn64And32BitFiles) {
    for (bool is64 : {true, false}) {
        const auto elf = buildElf({{".text", "code"}, {".zd_version", kRecord}}, is64);
        EXPECT_EQ(section(elf.bytes, ".zd_version"), kRecord) << is64;
        EXPECT_EQ(section(elf.bytes, ".text"), "code");
        EXPECT_EQ(section(elf.bytes, ".zd"), std::nullopt);  // a prefix of a name is no match
        EXPECT_EQ(section(elf.bytes, ".data"), std::nullopt);
    }
}

TEST(ElfSection, DamagedFilesGiveNothing) {
    const auto good = buildElf({{".zd_version", kRecord}});
    // This is the start of the section header at index 1: a header table at 0x200 with 64-byte
    // entries puts it at 0x240. The damage offsets follow the 64-bit ELF layout, so 24 and 32 past
    // it hold the section's offset and size.
    const size_t entry1 = size_t(good.shoff) + good.shentsize;  // the version section's header
    const struct {
        const char* what;
        std::function<void(std::string&)> damage;
    } cases[] = {
        {"not an ELF file", [](std::string& b) { b[1] = 'X'; }},
        {"big-endian", [](std::string& b) { b[5] = 2; }},
        {"unknown class", [](std::string& b) { b[4] = 3; }},
        {"cut inside the section headers", [&](std::string& b) { b.resize(entry1 + 10); }},
        {"cut before the headers", [](std::string& b) { b.resize(40); }},
        {"section data past the end", [&](std::string& b) { putLE(b, entry1 + 24, 1u << 30, 8); }},
        {"huge section", [&](std::string& b) { putLE(b, entry1 + 32, uint64_t(1) << 40, 8); }},
        {"offset wraps around", [&](std::string& b) { putLE(b, entry1 + 24, ~uint64_t(0), 8); }},
        {"no bits", [&](std::string& b) { putLE(b, entry1 + 4, 8, 4); }},
        {"names index out of range", [](std::string& b) { putLE(b, 0x3E, 9, 2); }},
        {"name past the name table", [&](std::string& b) { putLE(b, entry1, 1u << 20, 4); }},
        {"headers past the end", [](std::string& b) { putLE(b, 0x28, uint64_t(1) << 50, 8); }},
        {"short header entries", [](std::string& b) { putLE(b, 0x3A, 16, 2); }},
        {"no sections", [](std::string& b) { putLE(b, 0x3C, 0, 2); }},
    };
    // Checked first, so each failure below can only come from its own damage.
    ASSERT_EQ(section(good.bytes, ".zd_version"), kRecord);
    for (const auto& c : cases) {
        // A fresh copy per case, so damages never add up.
        std::string bytes = good.bytes;
        c.damage(bytes);
        EXPECT_EQ(section(bytes, ".zd_version"), std::nullopt) << c.what;
    }
    // A path that cannot be opened also gives nothing rather than failing.
    EXPECT_EQ(readElfSection("/nonexistent/zd-file", ".zd_version"), std::nullopt);
}

TEST(ElfSection, TheTestProgramCarriesTheProgramsRecord) {
    const auto bytes = readElfSection(os::programPath(), machine::kVersionSectionName);
    ASSERT_TRUE(bytes.has_value());
    const auto record =
        parseVersionSection(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(record->productVersion, (std::array<uint16_t, 4>{1, 0, 6, 27}));
}

TEST(VersionSection, ParsesTheRecordUpToItsNul) {
    // Text after the first NUL is ignored, so the garbage never reaches the parser.
    const auto r = parseVersionSection(kRecord + std::string(1, '\0') + "garbage");
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->fileVersion, (std::array<uint16_t, 4>{1, 2, 3, 4}));
    EXPECT_EQ(r->productVersion, (std::array<uint16_t, 4>{5, 6, 7, 8}));
    EXPECT_EQ(r->find(0x0409, 0x04B0, "CompanyName"), "A=B");
    // A different first half does not match the block.
    EXPECT_EQ(r->find(0x0407, 0x04B0, "CompanyName"), std::nullopt);

    // CR LF line ends are accepted, 65535 is the largest part, and the BLOCK digits may be upper
    // or lower case.
    const auto crlf = parseVersionSection("ZDVERSIONINFO 1\r\nFILEVERSION 0.0.0.0\r\n"
                                          "PRODUCTVERSION 65535.0.0.1\r\nBLOCK 040704E4\r\nX=y\r\n");
    ASSERT_TRUE(crlf.has_value());
    EXPECT_EQ(crlf->productVersion, (std::array<uint16_t, 4>{65535, 0, 0, 1}));
    EXPECT_EQ(crlf->find(0x0407, 0x04E4, "X"), "y");

    // Strings alone, without the fixed part, are a record without version numbers.
    const auto noFixed = parseVersionSection("ZDVERSIONINFO 1\nBLOCK 040904b0\nA=b\n");
    ASSERT_TRUE(noFixed.has_value());
    EXPECT_FALSE(noFixed->productVersion.has_value());
}

TEST(VersionSection, AMalformedRecordIsNoRecord) {
    // Each text breaks one rule: nothing at all, an unknown format number, a wrong header word,
    // three or five parts, a part above 65535, or a negative part. The rest give one quadruple
    // alone, a string before any BLOCK, a short or non-hex BLOCK, an empty key, or a line with no
    // equals sign.
    for (const char* text : {
             "",
             "ZDVERSIONINFO 2\n",
             "ZDVERSION 1\n",
             "ZDVERSIONINFO 1\nFILEVERSION 1.2.3\nPRODUCTVERSION 1.2.3.4\n",
             "ZDVERSIONINFO 1\nFILEVERSION 1.2.3.4.5\nPRODUCTVERSION 1.2.3.4\n",
             "ZDVERSIONINFO 1\nFILEVERSION 1.2.3.65536\nPRODUCTVERSION 1.2.3.4\n",
             "ZDVERSIONINFO 1\nFILEVERSION 1.-2.3.4\nPRODUCTVERSION 1.2.3.4\n",
             "ZDVERSIONINFO 1\nFILEVERSION 1.2.3.4\n",  // one quadruple without the other
             "ZDVERSIONINFO 1\nCompanyName=x\n",          // a string outside a block
             "ZDVERSIONINFO 1\nBLOCK 0409\n",
             "ZDVERSIONINFO 1\nBLOCK 04090zb0\n",
             "ZDVERSIONINFO 1\nBLOCK 040904b0\n=value\n",
             "ZDVERSIONINFO 1\nBLOCK 040904b0\nno equals sign\n",
         }) {
        EXPECT_FALSE(parseVersionSection(text).has_value()) << text;
    }
}
