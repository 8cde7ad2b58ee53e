/*
 * Checks how POSIX locale names map to Windows language ids, how the user language is chosen from
 * LC_ALL, LC_MESSAGES and LANG, and how installed languages are listed from a glibc locale archive
 * and locale folders under LOCPATH. Archives are built byte by byte with archiveWith and written
 * into a per-process temporary folder. LocaleTest's TearDown clears the test overrides and removes
 * the folder, and SavedEnvironment puts back any environment variables a test changed.
 */
#include "os/Locale.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "os/Process.h"

namespace {

namespace fs = std::filesystem;

// Restores the named environment variables when the test ends.
class SavedEnvironment {
public:
    // An unset variable is recorded as nullopt, so the destructor unsets it rather than setting it
    // empty.
    explicit SavedEnvironment(std::initializer_list<const char*> names) {
        for (const char* name : names) {
            const char* v = ::getenv(name);
            saved_[name] = v ? std::optional<std::string>(v) : std::nullopt;
        }
    }
    ~SavedEnvironment() {
        for (const auto& [name, value] : saved_) {
            if (value) {
                ::setenv(name.c_str(), value->c_str(), 1);
            } else {
                ::unsetenv(name.c_str());
            }
        }
    }

private:
    std::map<std::string, std::optional<std::string>> saved_;
};

// Writes v little-endian at offset at, growing the string with zero bytes if needed. For example,
// 0x0102 at 0 gives bytes 02 01 00 00.
void put32(std::string& bytes, size_t at, uint32_t v) {
    if (bytes.size() < at + 4) bytes.resize(at + 4, '\0');
    for (int i = 0; i < 4; ++i) bytes[at + i] = char(v >> (8 * i));
}

// A locale archive as glibc lays it out: header, name hash table, names. Only what the reader
// looks at is filled in.
std::string archiveWith(const std::vector<std::string>& names, uint32_t magic = 0xDE020109) {
    // The header holds the magic at 0, the table offset at 8, the name count at 12 and the slot
    // count at 16. Each 12-byte slot holds three words: a distinct first word, the name's offset
    // and a fixed third word.
    constexpr uint32_t kTable = 64;
    const uint32_t slots = uint32_t(names.size()) + 1;  // one free slot in the middle
    std::string bytes;
    put32(bytes, 0, magic);
    put32(bytes, 8, kTable);
    put32(bytes, 12, uint32_t(names.size()));
    put32(bytes, 16, slots);
    // Names start right after the table. For three names there are 4 slots, so at = 64 + 4 × 12 =
    // 112.
    uint32_t at = kTable + slots * 12;
    size_t slot = 0;
    for (size_t i = 0; i < names.size(); ++i, ++slot) {
        // Slot 1 is skipped, so three names use slots 0, 2 and 3, and the reader has to pass over
        // a zero slot.
        if (slot == 1) ++slot;  // the free slot stays zero
        put32(bytes, kTable + slot * 12, 0x1234 + uint32_t(i));
        put32(bytes, kTable + slot * 12 + 4, at);
        put32(bytes, kTable + slot * 12 + 8, 0x1000);
        // Only before the first name is the string shorter than at. This pads the header and table
        // out to where the names begin.
        bytes.resize(at);
        bytes += names[i];
        bytes += '\0';
        at = uint32_t(bytes.size());
    }
    return bytes;
}

class LocaleTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The folder name carries the process id, so concurrent test processes do not share files.
        folder_ = fs::temp_directory_path() / ("zd-locale-" + std::to_string(os::processId()));
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    void TearDown() override {
        os::setUserDefaultLanguageForTests(std::nullopt);
        os::setInstalledLanguagesForTests(std::nullopt);
        fs::remove_all(folder_);
    }
    void write(const fs::path& relative, const std::string& bytes) {
        fs::create_directories((folder_ / relative).parent_path());
        std::ofstream(folder_ / relative, std::ios::binary) << bytes;
    }
    fs::path folder_;
};

TEST_F(LocaleTest, LocaleNamesMapToWindowsLanguageIds) {
    const std::vector<std::pair<const char*, uint16_t>> cases = {
        {"en_US.UTF-8", 1033}, {"en_US", 1033},        {"de_DE.utf8", 1031},
        {"de_DE@euro", 1031},  {"de_DE.ISO-8859-15@euro", 1031},
        {"de", 1031},  // no territory: the likely one
        {"de_AT.utf8", 3079},  {"en_GB.ISO-8859-1", 2057}, {"pt_BR", 1046}, {"ja_JP.eucJP", 1041},
        {"C", 0},              {"C.utf8", 0},             {"POSIX", 0},  {"", 0}, {"xx_YY", 0},
    };
    // Codeset and modifier suffixes are ignored. C, POSIX, empty and unknown names give 0.
    for (const auto& [name, language] : cases) {
        EXPECT_EQ(os::languageOfLocaleName(name), language) << name;
    }
}

TEST_F(LocaleTest, TheUserLanguageFollowsTheMessagesLocaleVariables) {
    SavedEnvironment saved{"LC_ALL", "LC_MESSAGES", "LANG"};
    struct Case {
        const char* all;
        const char* messages;
        const char* lang;
        uint16_t expected;
    };
    const Case cases[] = {
        {"de_DE.UTF-8", "pt_BR.UTF-8", "en_GB.UTF-8", 1031},  // LC_ALL wins
        {nullptr, "pt_BR.UTF-8", "en_GB.UTF-8", 1046},
        {"", "", "en_GB.UTF-8", 2057},  // empty values do not count
        {nullptr, nullptr, "C.UTF-8", 1033},  // no language: what the C locale shows
        {nullptr, nullptr, "xx_YY", 1033},
        {nullptr, nullptr, nullptr, 1033},
    };
    // All three variables are set or unset in every case, so nothing left by an earlier case leaks
    // in.
    for (const Case& c : cases) {
        for (auto [name, value] : {std::pair{"LC_ALL", c.all}, {"LC_MESSAGES", c.messages},
                                   {"LANG", c.lang}}) {
            if (value) {
                ::setenv(name, value, 1);
            } else {
                ::unsetenv(name);
            }
        }
        EXPECT_EQ(os::userDefaultLanguage(), c.expected)
            << (c.all ? c.all : "-") << " " << (c.messages ? c.messages : "-") << " "
            << (c.lang ? c.lang : "-");
    }
    // The test override wins over the environment.
    os::setUserDefaultLanguageForTests(1036);
    EXPECT_EQ(os::userDefaultLanguage(), 1036);
}

TEST_F(LocaleTest, EnglishNamesOfLanguages) {
    EXPECT_EQ(os::englishLanguageName(1031), "German");
    EXPECT_EQ(os::englishLanguageName(1033), "English");
    EXPECT_EQ(os::englishLanguageName(1046), "Portuguese");
    EXPECT_EQ(os::englishLanguageName(0), "");
    // Zero and unknown ids give an empty name.
    EXPECT_EQ(os::englishLanguageName(0x7FFF), "");
}

TEST_F(LocaleTest, TheArchiveReaderListsTheNamesAndRefusesDamage) {
    write("good", archiveWith({"en_US.utf8", "de_DE.utf8", "de_AT.utf8"}));
    EXPECT_EQ(os::localeArchiveNames(folder_ / "good"),
              (std::vector<std::string>{"en_US.utf8", "de_DE.utf8", "de_AT.utf8"}));

    write("magic", archiveWith({"en_US.utf8"}, 0x12345678));
    EXPECT_TRUE(os::localeArchiveNames(folder_ / "magic").empty());

    std::string cut = archiveWith({"en_US.utf8", "de_DE.utf8"});
    // 70 bytes keeps the 64-byte header but cuts slot 0, which would end at 76.
    cut.resize(70);  // the table runs past the end of the file
    write("cut", cut);
    EXPECT_TRUE(os::localeArchiveNames(folder_ / "cut").empty());

    std::string unterminated = archiveWith({"en_US.utf8", "de_DE.utf8"});
    // Only the final terminator is lost, so the first name still comes back.
    unterminated.pop_back();  // the last name has lost its terminator
    write("unterminated", unterminated);
    EXPECT_EQ(os::localeArchiveNames(folder_ / "unterminated"),
              std::vector<std::string>{"en_US.utf8"});

    std::string wild = archiveWith({"en_US.utf8"});
    // Offset 64 + 4 is slot 0's name-offset word.
    put32(wild, 64 + 4, 0xFFFFFF00);  // a name offset far outside the file
    write("wild", wild);
    EXPECT_TRUE(os::localeArchiveNames(folder_ / "wild").empty());

    // A missing file gives an empty list, not an error.
    EXPECT_TRUE(os::localeArchiveNames(folder_ / "missing").empty());
}

TEST_F(LocaleTest, InstalledLanguagesComeFromTheArchiveAndTheLocaleFolders) {
    SavedEnvironment saved{"LOCPATH"};
    // The expected first four are 1031, 1033 and 1036 from the archive, then 1046 from the pt_BR
    // folder. C.utf8 adds no id, and the de_DE folder and not-a-locale add nothing.
    write("locale-archive", archiveWith({"fr_FR.utf8", "en_US.utf8", "de_DE.utf8", "C.utf8"}));
    write("de_DE.utf8/LC_CTYPE", "x");  // the same language again: listed once
    write("pt_BR/LC_CTYPE", "x");
    write("not-a-locale/README", "x");  // a folder without locale data
    ::setenv("LOCPATH", folder_.c_str(), 1);

    const std::vector<uint16_t> installed = os::installedLanguages();
    // LOCPATH first: the archive's names in sorted order, then the folders; the system's own
    // locales may follow.
    ASSERT_GE(installed.size(), 4u);
    EXPECT_EQ(std::vector<uint16_t>(installed.begin(), installed.begin() + 4),
              (std::vector<uint16_t>{1031, 1033, 1036, 1046}));
    // No zero and no duplicate anywhere in the list, including the system's own locales.
    for (size_t i = 0; i < installed.size(); ++i) {
        EXPECT_NE(installed[i], 0);
        for (size_t j = 0; j < i; ++j) EXPECT_NE(installed[i], installed[j]);
    }

    // The override replaces the detected list outright.
    os::setInstalledLanguagesForTests(std::vector<uint16_t>{1031});
    EXPECT_EQ(os::installedLanguages(), std::vector<uint16_t>{1031});
}

}  // namespace
