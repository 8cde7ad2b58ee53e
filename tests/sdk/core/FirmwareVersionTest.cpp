/*
 * Checks FirmwareVersion: parsing a number from the first four characters and a suffix from the
 * fifth, printing it back, and ordering by number and then suffix. A fixture that switches the C
 * locale to one with a decimal comma shows that reading and printing still use a point.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>

#include "common/GermanNumbers.h"
#include "sdk/core/FirmwareVersion.h"

namespace sdk {
namespace {

struct ParseCase {
    const char* text;
    double number;
    char suffix;
    const char* printed;
};

TEST(FirmwareVersion, ParsesFourCharactersAndASuffixAndPrintsThemBack) {
    // Worked cases: "2.519" reads its number from "2.51" and takes '9' as its suffix. In "4.3 B"
    // the space is the fourth character and 'B' the fifth. Empty, "abcd" and "inf" read as 0. A
    // leading space is skipped.
    const ParseCase cases[] = {
        {"2.51", 2.51, 0, "2.51"},
        {"4.3", 4.3, 0, "4.30"},
        {"4.30", 4.3, 0, "4.30"},
        {"3", 3.0, 0, "3.00"},
        {"3.00", 3.0, 0, "3.00"},
        {"1.11", 1.11, 0, "1.11"},
        {"2.51A", 2.51, 'A', "2.51A"},
        {"4.3 B", 4.3, 'B', "4.30B"},   // the fifth character, whatever the fourth
        {"2.519", 2.51, '9', "2.519"},  // only four characters make the number
        {"10.5", 10.5, 0, "10.5"},
        {"", 0.0, 0, "0.00"},
        {"abcd", 0.0, 0, "0.00"},
        {" 2.5", 2.5, 0, "2.50"},
        {"inf", 0.0, 0, "0.00"},  // not a version
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const FirmwareVersion v = FirmwareVersion::Parse(c.text);
        // Doubles are compared exactly, so the parsed number must equal the literal's double.
        EXPECT_EQ(v.number, c.number);
        EXPECT_EQ(v.suffix, c.suffix);
        EXPECT_EQ(v.Text(), c.printed);
    }
}

TEST(FirmwareVersion, PrintsUpToSixSignificantDigits) {
    // Printing keeps up to six significant digits. Shorter numbers are padded to three, as 4.3
    // gives "4.30" and 10.5 stays "10.5".
    EXPECT_EQ((FirmwareVersion{2.123456789, 0}.Text()), "2.12346");
    EXPECT_EQ((FirmwareVersion{0.0, 'x'}.Text()), "0.00x");
}

TEST(FirmwareVersion, ComparesNumberFirstThenSuffix) {
    const auto v = [](const char* t) { return FirmwareVersion::Parse(t); };
    EXPECT_LT(v("2.50"), v("2.51"));
    // No suffix sorts before any suffix letter, and a higher number wins whatever the suffix.
    EXPECT_LT(v("2.51"), v("2.51A"));
    EXPECT_LT(v("2.51Z"), v("2.52"));
    EXPECT_LT(v("2.51A"), v("2.51B"));
    // "4.3" and "4.30" parse to the same double, so they compare equal.
    EXPECT_EQ(v("4.3"), v("4.30"));
    EXPECT_NE(v("4.3"), v("4.30A"));
    EXPECT_GE(v("4.30"), v("4.3"));
    EXPECT_GT(v("3.0"), v("2.9Z"));
    EXPECT_LE(v("1.11"), v("1.11"));
}

using GermanNumbers = zdtest::GermanNumbers;

TEST_F(GermanNumbers, VersionsReadAndPrintWithADecimalPoint) {
    char printed[16];
    std::snprintf(printed, sizeof printed, "%.2f", 2.51);
    // These two asserts prove the locale took effect: printf writes a comma, and strtod stops at
    // the point and reads only 2.
    ASSERT_STREQ(printed, "2,51") << "the locale is not in effect; the test would show nothing";
    ASSERT_EQ(std::strtod("2.51", nullptr), 2.0);

    // Parse still gives 2.51 under this locale, so it does not depend on it.
    EXPECT_EQ(FirmwareVersion::Parse("2.51").number, 2.51);
    EXPECT_EQ(FirmwareVersion::Parse("2.51").Text(), "2.51");
    EXPECT_EQ(FirmwareVersion::Parse("4.3").Text(), "4.30");
    EXPECT_EQ(FirmwareVersion::Parse("3").Text(), "3.00");
}

}  // namespace
}  // namespace sdk
