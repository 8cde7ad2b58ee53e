// The English string table as carried, and the lookup's rules.
#include <gtest/gtest.h>

#include <algorithm>

#include "TestResource.h"
#include "toollib/LangString.h"

using namespace toollib;

namespace {

class LangStringTest : public ::testing::Test {
protected:
    // Loads that name no language use 1033; TearDown sets 0 again so no other test inherits it.
    void SetUp() override { SetCurrentLanguage(1033); }
    void TearDown() override { SetCurrentLanguage(0); }

    static std::string text(int id) {
        // Preset so a failed load shows as "<missing>" in the comparison instead of an empty text.
        std::string t = "<missing>";
        LoadLangString(t, id);
        return t;
    }
};

// A block of a made-up language: entries as the table compiler writes them.
std::string block(const std::vector<std::u16string>& entries) {
    std::string out;
    // Always writes 16 entries, a string-table block's size, padding missing ones as empty.
    for (size_t i = 0; i < 16; ++i) {
        const std::u16string e = i < entries.size() ? entries[i] : u"";
        // Each entry is a 16-bit little-endian count of UTF-16 units, then the units low byte
        // first; u"one" gives 03 00 'o' 00 'n' 00 'e' 00, and an empty entry gives 00 00.
        out += char(e.size() & 0xFF);
        out += char(e.size() >> 8);
        for (char16_t c : e) {
            out += char(c & 0xFF);
            out += char(c >> 8);
        }
    }
    return out;
}

}  // namespace

TEST_F(LangStringTest, TheEnglishTableHoldsTheQuotedTextsExactly) {
    const struct {
        int id;
        const char* text;
    } rows[] = {
        {1, "OK"},
        {7, "Start"},
        {8, "Close"},
        {10, "FAT"},
        {13, "English (U.S)"},
        {14, "File system:"},
        {15, "Capacity:"},
        {16, "Datakite Version:"},
        {18, "Language: "},
        {23, "About"},
        {25, "This utility is designed to work with only one Datakite. Please leave only one "
             "Datakite plugged in and start this utility again. Press OK to terminate.\n"},
        {26, "Another application has access to your Datakite. Close all open documents and "
             "applications on your Datakite and press Start again."},
        {29, "Failed to format the Datakite. Please contact customer support. Press OK to "
             "terminate.\n"},
        {30, "The connected device is not supported. Please plug-in an Qor Datakite"},
        {32, "The Zuzu Doduzir is already running"},
        {34, "The Datakite is write protected.\nPlease remove the write protection and restart "
             "the utility. Press OK to terminate.\n"},
        {35, "Volume label (up to 11 characters)"},
        {36, "Quick format"},
        {37, "Make Datakite a startup disk"},
        {39, "Default allocation size"},
        {43, "Warning! Formatting the Datakite will delete all files on your Datakite. Please "
             "make sure that you are not performing any operation on the key and that no files "
             "on the key are open  before you format.\n\nClick 'OK' to format.\nClick 'Cancel' "
             "to abort.\n"},
        {45, "Your Datakite was formated successfully. "},
        {46, "Datakite Zuzu Doduzir"},
        {47, "Format Warning"},
        {48, "Format Error"},
        {49, "Format Complete"},
        {50, "Unknown device"},
        {54, "Error"},
        {56, "Zuzu Doduzir Version:"},
        {57, "About the Zuzu Doduzir"},
        {62, "The following characters cannot be used *\\\":;|\\/=+?><[].,"},
        {63, "Label Error"},
        {64, "Allocation unit size"},
        {65, "Format option"},
        {66, "The Zuzu Doduzir can not run from the Datakite.\nPlease copy the utility to your "
             "hard drive and try again.\nClick OK to terminate."},
        {67, "Datakite can boot from the public zone only.\nPlease logout of the private zone."},
        {69, "Unknown "},
        {70, "Help"},
        {71, "This application does not support the current configuration of your Tessarion. "
             "Please contact technical support for further information."},
        {72, "No device detected"},
    };
    // The string id goes into the failure message so a mismatched row can be found.
    for (const auto& r : rows) EXPECT_EQ(text(r.id), r.text) << "string " << r.id;
}

TEST_F(LangStringTest, TheTextsOfOurOwn) {
    // The support address names the preferences section; the about text ends with it.
    const std::string address = text(21);
    // rfind with position 0 only looks at the start, so 0 means the text begins with the scheme.
    EXPECT_EQ(address.rfind("http://", 0), 0u) << address;
    EXPECT_NE(address.find("example.com"), std::string::npos);
    const std::string about = text(24);
    ASSERT_NE(about.find('\n'), std::string::npos);
    // Everything after the about text's first newline must be string 21 itself.
    EXPECT_EQ(about.substr(about.find('\n') + 1), address);
}

TEST_F(LangStringTest, IdZeroMissingIdsAndNoLanguage) {
    std::string t = "before";
    // Id 0 succeeds and sets an empty text even though no entry is loaded.
    EXPECT_TRUE(LoadLangString(t, 0));
    EXPECT_EQ(t, "");

    t = "before";
    // Each failure leaves t as it was, which the check after the group confirms.
    EXPECT_FALSE(LoadLangString(t, 4000));   // no such block
    EXPECT_FALSE(LoadLangString(t, -1));
    EXPECT_FALSE(LoadLangString(t, 70000));
    EXPECT_FALSE(LoadLangString(t, 13, 1036));  // no French table
    EXPECT_EQ(t, "before");

    SetCurrentLanguage(0);
    // With no current language a lookup without one fails, while id 0 still succeeds.
    EXPECT_FALSE(LoadLangString(t, 13));
    EXPECT_EQ(t, "before");
    EXPECT_TRUE(LoadLangString(t, 0));
}

// An entry of a block that exists is a text even when it is empty.
TEST_F(LangStringTest, AnEmptyEntryIsAnEmptyText) {
    constexpr uint16_t kLanguage = 0x7F04;
    // String tables are type "#6" with block id id / 16 + 1, so 2064 lands in block 130 at entry
    // 0; each test uses its own language and block so its registration is the one found.
    testres::add("#6", 2064 / 16 + 1, kLanguage, block({u"one", u"", u"three"}));
    // 2065 is entry 1, the empty text between "one" and "three"; 2079 is entry 15, filled in by
    // block's padding.
    for (int id : {2065, 2079}) {  // between two texts, and the block's last entry
        std::string t = "before";
        EXPECT_TRUE(LoadLangString(t, id, kLanguage)) << id;
        EXPECT_EQ(t, "") << id;
    }
    std::string t;
    // 2066 is entry 2, showing the empty entry before it took only its length field.
    ASSERT_TRUE(LoadLangString(t, 2066, kLanguage));
    EXPECT_EQ(t, "three");
}

TEST_F(LangStringTest, TheLanguagesOfABlock) {
    // The English table is among the languages found for 13; 4000, where loads fail, has none.
    const auto languages = StringTableLanguages(13);
    EXPECT_NE(std::find(languages.begin(), languages.end(), 1033), languages.end());
    EXPECT_TRUE(StringTableLanguages(4000).empty());
}

TEST_F(LangStringTest, ALongTextIsCutAt1023BytesBetweenCharacters) {
    constexpr uint16_t kLanguage = 0x7F01;
    // String 0x7F0 = 2032 (block 128, entry 0): 1022 ASCII letters and then a two-byte letter,
    // which would end at byte 1024. Entry 1: a pair of surrogates, and a lone one.
    std::u16string longText(1022, u'a');
    // The first two-byte letter would take bytes 1023 and 1024, past the 1023-byte limit, so the
    // cut falls before it and none of it is kept.
    longText += u"\u00e9\u00e9";
    testres::add("#6", 2032 / 16 + 1, kLanguage,
                 block({longText, u"\U0001F600\xD800x", u"Gr\u00fc\u00dfe"}));
    std::string t;
    ASSERT_TRUE(LoadLangString(t, 2032, kLanguage));
    EXPECT_EQ(t, std::string(1022, 'a'));
    ASSERT_TRUE(LoadLangString(t, 2033, kLanguage));
    // The surrogate pair comes out as one four-byte sequence; the lone surrogate becomes three
    // bytes before the 'x'.
    EXPECT_EQ(t, "\xF0\x9F\x98\x80\xEF\xBF\xBDx");
    ASSERT_TRUE(LoadLangString(t, 2034, kLanguage));
    // The literal is split so the hex escape does not swallow the 'e'; each of the two letters
    // becomes two bytes.
    EXPECT_EQ(t, "Gr\xC3\xBC\xC3\x9F" "e");
}

TEST_F(LangStringTest, ADamagedBlockFindsNothing) {
    constexpr uint16_t kLanguage = 0x7F02;
    std::string damaged = block({u"one", u"two"});
    // Entry 0 takes bytes 0-7, so 9 bytes leave only the low byte of entry 1's length.
    damaged.resize(9);  // entry 1 claims more than the block holds
    testres::add("#6", 2048 / 16 + 1, kLanguage, damaged);
    std::string t = "kept";
    EXPECT_TRUE(LoadLangString(t, 2048, kLanguage));
    EXPECT_EQ(t, "one");
    t = "kept";
    // Entry 1 and every entry after it fail, and t keeps its value.
    EXPECT_FALSE(LoadLangString(t, 2049, kLanguage));
    EXPECT_FALSE(LoadLangString(t, 2063, kLanguage));
    EXPECT_EQ(t, "kept");
}
