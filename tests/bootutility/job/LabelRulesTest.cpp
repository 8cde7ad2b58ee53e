// The label rules: the 16 invalid characters, code page 850 and its 11 bytes, UTF-8 read by
// whole characters.
#include <gtest/gtest.h>

#include <utility>

#include "common/HostTool.h"
#include "bootutility/job/LabelRules.h"

namespace jobtest {
namespace {

using bootutility::job::CheckLabel;
using bootutility::job::IsLabelAccepted;
using bootutility::job::LabelBytes;
using bootutility::job::LabelVerdict;

TEST(LabelRules, EachOfTheSixteenInvalidCharactersRefusesTheWholeLabel) {
    const std::string invalid = "*\":;|\\/=+?><[].,";
    ASSERT_EQ(invalid.size(), 16u);
    for (char c : invalid) {
        SCOPED_TRACE(std::string(1, c));
        EXPECT_EQ(CheckLabel(std::string("KEY") + c), LabelVerdict::InvalidCharacter);
        EXPECT_FALSE(IsLabelAccepted(std::string(1, c) + "KEY"));
    }
    EXPECT_EQ(bootutility::job::kInvalidLabelCharacters, invalid);
}

struct LabelCase {
    const char* text;
    LabelVerdict verdict;
    std::string bytes;  // in code page 850, for a valid label
};

class LabelCases : public ::testing::TestWithParam<LabelCase> {};

TEST_P(LabelCases, VerdictAndStoredBytes) {
    const LabelCase& c = GetParam();
    EXPECT_EQ(CheckLabel(c.text), c.verdict);
    EXPECT_EQ(LabelBytes(c.text), c.bytes);
    EXPECT_EQ(IsLabelAccepted(c.text),
              c.verdict == LabelVerdict::Valid || c.verdict == LabelVerdict::TooLong);
}

INSTANTIATE_TEST_SUITE_P(
    Labels, LabelCases,
    ::testing::Values(
        LabelCase{"", LabelVerdict::Valid, ""},  // the empty edit raises no message
        LabelCase{"STARTUPKEY", LabelVerdict::Valid, "STARTUPKEY"},
        LabelCase{"my key 2024", LabelVerdict::Valid, "my key 2024"},  // case and blanks as typed
        // Eleven characters of code page 850 are 22 bytes of UTF-8 and still fit.
        LabelCase{"ÉÉÉÉÉÉÉÉÉÉÉ", LabelVerdict::Valid, std::string(11, '\x90')},
        LabelCase{"Straße", LabelVerdict::Valid, "Stra\xE1" "e"},
        LabelCase{"ı", LabelVerdict::Valid, "\xD5"},  // dotless i is in the code page
        LabelCase{"«Ü»", LabelVerdict::Valid, "\xAE\x9A\xAF"},
        // Blanks at either end are not part of the label: blanks only are no label.
        LabelCase{"   ", LabelVerdict::Valid, ""},
        LabelCase{" LEAD", LabelVerdict::Valid, "LEAD"},
        LabelCase{"  IN SIDE  ", LabelVerdict::Valid, "IN SIDE"},
        LabelCase{"TWELVE CHARS", LabelVerdict::TooLong, ""},
        LabelCase{"ÉÉÉÉÉÉÉÉÉÉÉÉ", LabelVerdict::TooLong, ""},
        LabelCase{"Price €5", LabelVerdict::OutsideCodePage, ""},  // not in code page 850
        LabelCase{"Ωmega", LabelVerdict::OutsideCodePage, ""},
        LabelCase{"*€", LabelVerdict::OutsideCodePage, ""},  // the code page is explained first
        LabelCase{"KEY\tTAB", LabelVerdict::InvalidCharacter, ""},  // control characters
        LabelCase{"KEY\x1F", LabelVerdict::InvalidCharacter, ""},
        LabelCase{"DEL\x7F", LabelVerdict::InvalidCharacter, ""},
        LabelCase{"\xC3", LabelVerdict::InvalidCharacter, ""},      // a cut UTF-8 sequence
        LabelCase{"\xC0\xAE", LabelVerdict::InvalidCharacter, ""},  // overlong full stop
        LabelCase{"\xED\xA0\x80", LabelVerdict::InvalidCharacter, ""}),  // a surrogate
    [](const auto& info) { return "Case" + std::to_string(info.index); });

// The character a refusal for the code page names: the first whole one it cannot hold.
TEST(LabelRules, TheFirstCharacterOutsideTheCodePageIsNamed) {
    const std::pair<const char*, const char*> cases[] = {
        {"Price €5", "€"},
        {"ÉΩ€", "Ω"},
        {"KEY 😀", "😀"},   // four bytes of UTF-8, one character
        {"Straße", ""},     // all in the code page
        {"A*B", ""},        // one of the 16 is not about the code page
        {"caf\xC3", ""},    // malformed text has no character to name
        {"\xED\xA0\x80", ""},
    };
    for (const auto& [text, named] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(bootutility::job::FirstOutsideCodePage(text), named);
    }
}

// Every character of the code page's upper half is held, as the byte iconv gives it.
TEST(LabelRules, CodePage850AgreesWithIconv) {
    if (zdtest::findHostTool("iconv").empty()) GTEST_SKIP() << "iconv is needed";
    std::string upperHalf;
    for (int b = 0x80; b <= 0xFF; ++b) upperHalf.push_back(char(b));
    const auto r = zdtest::runHostTool({"iconv", "-f", "CP850", "-t", "UTF-8"}, upperHalf);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    size_t at = 0;
    for (int b = 0x80; b <= 0xFF; ++b) {
        ASSERT_LT(at, r.output.size());
        const auto lead = static_cast<uint8_t>(r.output[at]);
        const size_t length = lead < 0xE0 ? 2 : 3;  // the code page stays below U+10000
        const std::string character = r.output.substr(at, length);
        EXPECT_EQ(LabelBytes(character), std::string(1, char(b))) << "byte " << b;
        at += length;
    }
    EXPECT_EQ(at, r.output.size());
}

}  // namespace
}  // namespace jobtest
