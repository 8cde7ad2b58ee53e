// Code page 850 against the host's iconv, the independent table.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "FatImage.h"
#include "machine/CodePage850.h"

using namespace fattest;
namespace cp850 = machine::cp850;

// Writes bytes 0x20 to 0xFF to a temporary file named after the pid, and compares toUtf8 with what
// the host's iconv makes of it. The test is skipped when iconv lacks CP850. It then requires every
// single byte from 0 to 255 to go to UTF-8 and back unchanged, including the control bytes iconv
// was not given.
TEST(FatCp850, MatchesIconvAndRoundTrips) {
    std::string bytes;
    for (int b = 0x20; b <= 0xFF; ++b) bytes += static_cast<char>(b);
    const auto file =
        std::filesystem::temp_directory_path() / ("zd-cp850-" + std::to_string(::getpid()));
    std::ofstream(file, std::ios::binary) << bytes;
    const ToolOutput iconv = runTool("iconv -f CP850 -t UTF-8 " + quoted(file.string()));
    std::filesystem::remove(file);
    if (iconv.exitCode != 0) GTEST_SKIP() << "iconv without CP850: " << iconv.text;
    EXPECT_EQ(cp850::toUtf8(bytes), iconv.text);

    for (int b = 0; b <= 0xFF; ++b) {
        const std::string one(1, static_cast<char>(b));
        std::string back;
        ASSERT_TRUE(cp850::fromUtf8(cp850::toUtf8(one), back)) << b;
        EXPECT_EQ(back, one);
    }
}

// Each string is either a character code page 850 lacks or malformed UTF-8. Every one must be
// refused, and no refusal may change out.
TEST(FatCp850, RefusesWhatItCannotHoldAndMalformedUtf8) {
    std::string out = "untouched";
    for (const char* text : {"\xE2\x82\xAC", "\xC3", "\xC3\x28", "\xC0\x80", "\xE0\x80\x80",
                             "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xFF", "A\x80"}) {
        EXPECT_FALSE(cp850::fromUtf8(text, out)) << text;
    }
    EXPECT_EQ(out, "untouched");
}
