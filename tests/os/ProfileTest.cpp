/*
 * Exercises writing strings to and reading integers from INI-style profile files. A bare file name
 * is resolved against profileFolder(). Each test gets its own file, named after the test, which is
 * removed before and after it runs. The tests compare whole file contents byte for byte after
 * writes. They cover case-blind matching, falling back to the default, the leading-number parse,
 * refusal of input that would break the file, keeping each line's own line end, and how the
 * profile folder is chosen.
 */
#include "os/Profile.h"

#include <gtest/gtest.h>

#include "common/ScopedEnv.h"
#include <stdlib.h>
#include <sys/stat.h>

#include <climits>
#include <fstream>
#include <functional>
#include <sstream>

namespace {

namespace fs = std::filesystem;

// The section name holds ':' and '/'; inside the brackets any text is taken as it stands.
constexpr const char* kSection = "http://www.example.com/support";

// Every test gets a fresh file name in the test program's profile folder.
class ProfileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Removing the file in SetUp clears anything an earlier run that was cut short left
        // behind.
        name_ = std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + ".ini";
        fs::remove(path());
    }
    void TearDown() override { fs::remove(path()); }
    // The profile functions are given name_ alone, and this joins it to the same folder they use,
    // so both sides address one file.
    fs::path path() const { return os::profileFolder() / name_; }
    // Binary mode keeps "\r\n" and stray "\r" bytes exactly as written, which the line-end tests
    // depend on.
    void writeFile(const std::string& text) const { std::ofstream(path(), std::ios::binary) << text; }
    std::string readFile() const {
        std::ifstream in(path(), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // The default of -99 tells "no value found" apart from any number the tests store.
    int readInt(std::string_view section, std::string_view key, int defaultValue = -99) const {
        return os::getPrivateProfileInt(section, key, defaultValue, name_);
    }
    std::string name_;
};

TEST_F(ProfileTest, WrittenValueReadsBackFromAFreshFile) {
    ASSERT_TRUE(os::writePrivateProfileString(kSection, "SettingLanguage", "1033", name_));
    // A freshly created file gets a header line and a key line, both ending in "\n".
    EXPECT_EQ(readFile(), "[http://www.example.com/support]\nSettingLanguage=1033\n");
    EXPECT_EQ(readInt(kSection, "SettingLanguage"), 1033);
}

TEST_F(ProfileTest, SectionsAndKeysMatchWithoutRegardToCase) {
    ASSERT_TRUE(os::writePrivateProfileString("HTTP://WWW.Example.COM/support", "SETTINGLANGUAGE", "1031", name_));
    EXPECT_EQ(readInt(kSection, "settinglanguage"), 1031);
    ASSERT_TRUE(os::writePrivateProfileString(kSection, "SettingLanguage", "1036", name_));
    // The second write found the existing line despite the different case. It kept the file's
    // spelling of section and key and replaced only the value.
    EXPECT_EQ(readFile(), "[HTTP://WWW.Example.COM/support]\nSETTINGLANGUAGE=1036\n") << "replaced, not added";
}

TEST_F(ProfileTest, MissingFileSectionKeyOrEmptyValueGiveTheDefault) {
    EXPECT_EQ(readInt(kSection, "SettingLanguage", 7), 7);
    // The file has the key only in another section, the section without that key, and a key with
    // nothing after '='. Each must give the default.
    writeFile("[other]\nSettingLanguage=5\n[http://www.example.com/support]\nSomethingElse=3\nEmpty=\n");
    EXPECT_EQ(readInt("missing", "SettingLanguage", 7), 7);
    EXPECT_EQ(readInt(kSection, "SettingLanguage", 7), 7);
    EXPECT_EQ(readInt(kSection, "Empty", 7), 7);
}

// A FIFO, a folder or a device under the file's name is no preferences file: read at once as
// missing (a FIFO with no writer would otherwise hold the reader forever), and never replaced.
TEST_F(ProfileTest, ANameThatIsNoRegularFileIsTakenForNoFile) {
    // Each case puts a different kind of non-regular file under the test's file name.
    const struct {
        const char* what;
        std::function<void(const fs::path&)> make;
    } cases[] = {
        {"FIFO", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
        {"folder", [](const fs::path& p) { fs::create_directory(p); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // remove_all is used because the previous case may have left a folder, which plain
        // remove() cannot delete once it is not empty.
        fs::remove_all(path());
        c.make(path());
        // The type is recorded first so the refused write can be shown to have left the name as it
        // was.
        const fs::file_type type = fs::status(path()).type();
        EXPECT_EQ(readInt(kSection, "SettingLanguage", 7), 7);
        EXPECT_FALSE(os::writePrivateProfileString(kSection, "SettingLanguage", "1033", name_));
        EXPECT_EQ(fs::status(path()).type(), type) << "left as it was";
        fs::remove_all(path());
    }
    // A device: the null device, there on every system.
    EXPECT_EQ(os::getPrivateProfileInt(kSection, "SettingLanguage", 7, "/dev/null"), 7);
}

TEST_F(ProfileTest, ValuesReadAsTheirLeadingDecimalNumber) {
    // Worked cases: spaces around the number are skipped. Reading stops at the first non-digit
    // ("12abc" gives 12, "1 2" gives 1). Only decimal counts, so "0x10" gives 0. Quotes around the
    // value are dropped. Values beyond int are clamped to INT_MAX or INT_MIN. A lone sign gives 0.
    const struct {
        const char* value;
        int expected;
    } cases[] = {
        {"1033", 1033}, {"-7", -7},     {"+5", 5},          {"  42  ", 42},          {"12abc", 12},
        {"abc", 0},     {"0x10", 0},    {"\"2052\"", 2052}, {"99999999999", INT_MAX}, {"-99999999999", INT_MIN},
        {"-", 0},       {"1 2", 1},
    };
    // Keys k0, k1 and so on, one per case, all in section "s", so a single file holds every case.
    const auto key = [](size_t i) { return std::string(1, 'k').append(std::to_string(i)); };
    std::string text = "[s]\n";
    for (size_t i = 0; i < std::size(cases); ++i) text.append(key(i)).append("=").append(cases[i].value).append("\n");
    writeFile(text);
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(readInt("s", key(i)), cases[i].expected) << cases[i].value;
    }
}

TEST_F(ProfileTest, WritingChangesOnlyItsLineAndKeepsTheRestOfTheFile) {
    const std::string before =
        "; kept comment\r\n[first]\r\nA=1\r\n\r\n[Second]\r\nSettingLanguage = 1033 \r\nB=2\r\n\r\n[third]\r\nC=3\r\n";
    writeFile(before);
    ASSERT_TRUE(os::writePrivateProfileString("second", "settinglanguage", "1031", name_));
    std::string expected = before;
    // 23 is the length of "SettingLanguage = 1033 ". The rewritten line keeps the file's spelling
    // of the key but drops the spaces.
    expected.replace(expected.find("SettingLanguage = 1033 "), 23, "SettingLanguage=1031");
    EXPECT_EQ(readFile(), expected);

    ASSERT_TRUE(os::writePrivateProfileString("first", "New", "9", name_));
    // Adding 5 steps past "A=1\r\n", so the new key goes before the blank line that ends the
    // section, and it takes that section's CR LF end.
    expected.replace(expected.find("A=1\r\n") + 5, 0, "New=9\r\n");
    EXPECT_EQ(readFile(), expected) << "a new key goes after the section's last entry";

    ASSERT_TRUE(os::writePrivateProfileString("fourth", "D", "4", name_));
    // A new section is added at the end of the file, after a blank line, with CR LF ends.
    EXPECT_EQ(readFile(), expected + "\r\n[fourth]\r\nD=4\r\n");
}

// Found by fuzzing: a file of mixed line ends lost its CR LF ends on the first rewrite, and a
// line ending in a stray CR lost it on the second.
TEST_F(ProfileTest, EveryLineKeepsItsOwnLineEndAcrossRewrites) {
    // The first line ends in LF, the others in CR LF, and "Value=12" ends in a stray CR before its
    // CR LF.
    const std::string before = "; LF\n[Other]\r\nValue=12\r\r\n[Second]\r\nB=2\n";
    writeFile(before);
    ASSERT_TRUE(os::writePrivateProfileString("second", "B", "3", name_));
    const std::string expected = "; LF\n[Other]\r\nValue=12\r\r\n[Second]\r\nB=3\n";
    EXPECT_EQ(readFile(), expected);
    ASSERT_TRUE(os::writePrivateProfileString("second", "B", "3", name_));
    EXPECT_EQ(readFile(), expected) << "the same value again changes nothing";
    // The stray CR does not stop the value from reading as 12.
    EXPECT_EQ(readInt("other", "value"), 12);

    ASSERT_TRUE(os::writePrivateProfileString("new", "C", "4", name_));
    EXPECT_EQ(readFile(), expected + "\n[new]\nC=4\n") << "added lines end as the first line does";
}

TEST_F(ProfileTest, InputThatWouldBreakTheFileIsRefusedAndTheFileKept) {
    writeFile("[s]\nk=1\n");
    // Each of these is refused: a value with a line break that would start a new section, a
    // section name with a line break, a key containing '=', and a key of only a space.
    EXPECT_FALSE(os::writePrivateProfileString("s", "k", "2\n[evil]", name_));
    EXPECT_FALSE(os::writePrivateProfileString("s\nx", "k", "2", name_));
    EXPECT_FALSE(os::writePrivateProfileString("s", "k=j", "2", name_));
    EXPECT_FALSE(os::writePrivateProfileString("s", " ", "2", name_));
    EXPECT_EQ(readFile(), "[s]\nk=1\n");
}

TEST_F(ProfileTest, AnAbsoluteFileNameIsUsedAsItIsAndItsFolderCreated) {
    // Neither "nested" nor "deeper" exists beforehand; the write has to create both.
    const fs::path file = os::profileFolder() / "nested" / "deeper" / "abs.ini";
    ASSERT_TRUE(os::writePrivateProfileString("s", "k", "12", file.string()));
    EXPECT_EQ(os::getPrivateProfileInt("s", "k", 0, file.string()), 12);
    fs::remove_all(os::profileFolder() / "nested");
}

TEST_F(ProfileTest, TheDefaultFolderFollowsTheXdgConvention) {
    // The test's own profile folder is saved so it can be checked again once the override is
    // cleared.
    const fs::path inTheTestsSpace = os::profileFolder();
    {
        zdtest::ScopedEnv noSpace("ZD_PRIVATE_SPACE", nullptr);  // as a person starts the program
        zdtest::ScopedEnv xdg("XDG_CONFIG_HOME", "/somewhere/config");
        // Outside a space, XDG_CONFIG_HOME itself is the profile folder, not a folder below it.
        EXPECT_EQ(os::profileFolder(), fs::path("/somewhere/config"));
        zdtest::ScopedEnv noXdg("XDG_CONFIG_HOME", nullptr);
        // This check is made only when HOME is set and not empty.
        if (const char* home = ::getenv("HOME"); home != nullptr && home[0] != '\0') {
            EXPECT_EQ(os::profileFolder(), fs::path(home) / ".config");
        }
    }
    os::setProfileFolder("/elsewhere");
    EXPECT_EQ(os::profileFolder(), fs::path("/elsewhere")) << "a folder set wins";
    // An empty path clears the override, and the folder is derived again.
    os::setProfileFolder({});
    EXPECT_EQ(os::profileFolder(), inTheTestsSpace);
}

}  // namespace
