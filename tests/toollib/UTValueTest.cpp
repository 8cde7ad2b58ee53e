/*
 * Pins down how the free parsing functions turn text into numbers, flags and colours, and how
 * CUTFontDescription turns a five-part comma-separated text into a UTLogFont. Integers are read
 * past leading whitespace and one sign up to the first non-digit, and they saturate at the type's
 * limits. A boolean is false only when its text begins with '0'. A colour needs three
 * comma-separated parts and packs them with the first in the lowest byte. Font parsing falls back
 * to the default whenever a text is rejected, so a failed Parse never keeps the previous font.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

#include "toollib/UTFontDescription.h"
#include "toollib/UTValue.h"

using namespace toollib;

// Each text is traced through UTParseInt: "12px" stops at 'p' and gives 12, and "1 2" stops at the
// blank and gives 1. "- 3" gives 0 because a blank between the sign and the digit ends the number.
TEST(UTValue, IntegersReadAsFarAsTheirDigits) {
    const struct {
        const char* text;
        int value;
    } cases[] = {
        {"12px", 12}, {"px", 0},     {"", 0},     {"  -5", -5}, {"+7", 7},
        {"0", 0},     {"1 2", 1},    {"- 3", 0},  {"\t\n42", 42},
        // Out of range saturates instead of overflowing.
        {"99999999999", INT_MAX}, {"-99999999999", INT_MIN}, {"-2147483648", INT_MIN},
    };
    // The text is quoted in the failure message so that an empty input still shows up as "" in the
    // report.
    for (const auto& c : cases) EXPECT_EQ(UTParseInt(c.text), c.value) << '"' << c.text << '"';
    // UTParseLong saturates in the same way; twenty digits overflow even a 64-bit long and give
    // LONG_MIN.
    EXPECT_EQ(UTParseLong("-99999999999999999999"), LONG_MIN);
    EXPECT_EQ(UTParseLong("340"), 340);
}

TEST(UTValue, BooleansAreTrueUnlessTheyStartWithZero) {
    // " 0" and "-0" are true because their first character is not '0', and a word such as "no" is
    // not recognised as false.
    for (const char* t : {"1", "True", "yes", "no", " 0", "-0"}) EXPECT_TRUE(UTParseBool(t)) << t;
    for (const char* t : {"0", "00", "0x", "0 yes"}) EXPECT_FALSE(UTParseBool(t)) << t;
}

// "177,192,196" packs to 0x00C4C0B1, so red lands in the low byte. "300" keeps its low byte, 300 −
// 256 = 44 = 0x2C, and "-1" becomes 0xFF, so parts are truncated rather than clamped. A text
// without three parts gives 0xFFFFFFFF.
TEST(UTValue, ColoursNeedThreePartsAndKeepTheLowBytes) {
    const struct {
        const char* text;
        uint32_t colour;
    } cases[] = {
        {"177,192,196", 0x00C4C0B1u},
        {"255,0", 0xFFFFFFFFu},
        {"0,0,255", 0x00FF0000u},
        {"300,0,0", 0x0000002Cu},
        {"1,2,3,4", 0x00030201u},  // the third part runs to the end: "3,4" reads as 3
        {",1,2", 0xFFFFFFFFu},     // a comma at position 0 separates nothing
        {"1,,3", 0xFFFFFFFFu},
        {"1,2,", 0xFFFFFFFFu},
        {"red", 0xFFFFFFFFu},
        {"a,b,c", 0x00000000u},    // three parts that hold no digits are black
        {"-1,0,0", 0x000000FFu},
    };
    for (const auto& c : cases) EXPECT_EQ(UTParseRGB(c.text), c.colour) << c.text;
}

TEST(UTFontDescription, TakesAllFivePartsOrKeepsTheDefault) {
    // This default is the reference for every rejected parse below, and it is compared byte for
    // byte.
    const UTLogFont def = CUTFontDescription::DefaultFont();
    EXPECT_EQ(def.height, -11);
    EXPECT_EQ(def.weight, 400);
    EXPECT_EQ(def.pitchAndFamily, 0x31);
    EXPECT_EQ(def.outPrecision, 1);
    EXPECT_EQ(def.clipPrecision, 2);
    EXPECT_EQ(def.quality, 1);
    EXPECT_STREQ(def.faceName, "MS Sans Serif");

    CUTFontDescription font;
    // The last three parts, when each is "1", give weight 700, underline and italic. Fields that
    // the text does not carry, such as pitchAndFamily, keep their default values.
    EXPECT_TRUE(font.Parse("Arial,-13,1,1,1"));
    EXPECT_STREQ(font.Get().faceName, "Arial");
    EXPECT_EQ(font.Get().height, -13);
    EXPECT_EQ(font.Get().weight, 700);
    EXPECT_EQ(font.Get().underline, 1);
    EXPECT_EQ(font.Get().italic, 1);
    EXPECT_EQ(font.Get().pitchAndFamily, 0x31);

    // Each parse starts from the default: a malformed text does not keep the previous font.
    for (const char* bad : {"Arial,-13", ",-13,1,1,1", "Arial,-13,1,1,", ""}) {
        EXPECT_FALSE(font.Parse(bad)) << bad;
        // memcmp covers the whole struct, including the bytes after the face name's terminator, so
        // Parse must restore every byte of the default.
        EXPECT_EQ(std::memcmp(&font.Get(), &def, sizeof def), 0) << bad;
    }

    // The flags must be exactly "1".
    EXPECT_TRUE(font.Parse("Tahoma,12,1 ,yes,2"));
    EXPECT_EQ(font.Get().weight, 400);
    EXPECT_EQ(font.Get().underline, 0);
    EXPECT_EQ(font.Get().italic, 0);
    EXPECT_EQ(font.Get().height, 12);

    EXPECT_TRUE(font.Parse("MS Sans Serif,-11,0,0,0"));
    EXPECT_EQ(std::memcmp(&font.Get(), &def, sizeof def), 0);
}

TEST(UTFontDescription, CutsLongFaceNamesWithoutSplittingACharacter) {
    CUTFontDescription font;
    // The 40-character name is cut to 31 characters, which leaves room for a terminator.
    EXPECT_TRUE(font.Parse(std::string(40, 'x') + ",1,0,0,0"));
    EXPECT_EQ(std::string(font.Get().faceName), std::string(31, 'x'));
    // 30 ASCII letters and a two-byte letter: the letter would end past byte 31 and is dropped.
    EXPECT_TRUE(font.Parse(std::string(30, 'a') + "\xC3\xA9" + ",1,0,0,0"));
    EXPECT_EQ(std::string(font.Get().faceName), std::string(30, 'a'));
    UTLogFont out{};
    // CopyTo hands out the same bytes that Get() exposes.
    font.CopyTo(out);
    EXPECT_EQ(std::memcmp(&out, &font.Get(), sizeof out), 0);
}
