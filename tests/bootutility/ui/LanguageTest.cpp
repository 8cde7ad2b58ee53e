// Language lists, the start language, the Language menu and the preferences file.
#include <QAction>
#include <QMenu>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "toollib/TestResource.h"
#include "UiFixture.h"
#include "bootutility/ui/FormatterDlg.h"
#include "os/Profile.h"

using namespace bootutility::ui;

namespace {

// Section name under which the preference is stored; it becomes the [section] header line of the
// file.
constexpr const char* kSection = "http://www.example.com/datakite/support";

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The drop-down's items: text, command id and check state.
struct Item {
    std::string text;
    int command;
    bool checked;
    // The defaulted comparison checks text, command id and check state together, so a whole menu
    // is compared in one EXPECT_EQ.
    bool operator==(const Item&) const = default;
};
// Printed in failure messages as text/command, with /checked added for a checked item.
std::ostream& operator<<(std::ostream& out, const Item& i) {
    return out << i.text << "/" << i.command << (i.checked ? "/checked" : "");
}
// dropDown is the index of a top-level menu on the bar; each item's command id is read from its
// action's data.
std::vector<Item> items(QMenuBar* bar, int dropDown) {
    std::vector<Item> out;
    for (QAction* a : bar->actions().at(dropDown)->menu()->actions()) {
        out.push_back({a->text().toStdString(), a->data().toInt(), a->isChecked()});
    }
    return out;
}
// Searches every drop-down for the action whose data equals command. It returns nullptr if there
// is none, so triggering a missing id crashes the test rather than failing it.
QAction* action(QMenuBar* bar, int command) {
    for (QAction* top : bar->actions()) {
        for (QAction* a : top->menu()->actions()) {
            if (a->data().toInt() == command) return a;
        }
    }
    return nullptr;
}

class LanguageTest : public uitest::UiFixture {
protected:
    // Both fake values must be set before the language lists are read, since the lists are built
    // only once.
    void installed(std::vector<uint16_t> languages, uint16_t user) {
        os::setInstalledLanguagesForTests(std::move(languages));
        os::setUserDefaultLanguageForTests(user);
    }
    void prefer(const std::string& value) {
        // The ASSERT returns only from this helper: the calling test goes on, already marked
        // failed.
        ASSERT_TRUE(os::writePrivateProfileString(kSection, kLanguageKey, value, kPreferencesFile));
    }
    // OnInitDialog is called directly, without showing the window; boxes go to answerBoxes.
    std::unique_ptr<CFormatterDlg> window() {
        auto dlg = std::make_unique<CFormatterDlg>();
        answerBoxes(dlg->Messages());
        dlg->OnInitDialog();
        return dlg;
    }
};

TEST_F(LanguageTest, ListsOfLanguages) {
    // 1031 is listed twice, and 0x0C0A is 3082.
    installed({1031, 1036, 1031, 0x0C0A}, 1036);
    CLanguageLists& lists = LanguageLists();
    lists.Init();
    // Duplicates are dropped with order kept, and 1033 is appended because it was not installed.
    EXPECT_EQ(lists.InstalledLanguages(), (std::vector<uint16_t>{1031, 1036, 3082, 1033}))
        << "each once, English (United States) added last";
    EXPECT_TRUE(lists.IsResourceLanguage(1033));
    EXPECT_TRUE(lists.IsResourceLanguage(1031));
    // French is installed but has no resource table.
    EXPECT_FALSE(lists.IsResourceLanguage(1036));
    // The menu lists only installed languages that have a table.
    EXPECT_EQ(lists.MenuLanguages(), (std::vector<uint16_t>{1031, 1033}));
    // Init also picks the current language: the user's 1036 has no table, so 1033 is used.
    EXPECT_EQ(toollib::GetCurrentLanguage(), 1033) << "no French table";

    installed({1033}, 1031);  // a second Init reads nothing again
    lists.Init();
    // Still the four languages from the first read; the lists stay cached until
    // ResetLanguageLists.
    EXPECT_EQ(lists.InstalledLanguages().size(), 4u);
}

TEST_F(LanguageTest, TheStartLanguage) {
    struct Case {
        const char* preference;  // nullptr: no file
        std::vector<uint16_t> installed;
        uint16_t user;
        uint16_t start;
    };
    // Traced: {"1036", {1033,1036}, 1031} gives 1031, because the French preference has no table
    // and the user's German has one, even though German is not installed. "70000" does not fit a
    // 16-bit language and counts as no preference.
    const Case cases[] = {
        {nullptr, {1033, 1031}, 1033, 1033},
        {nullptr, {1033, 1031}, 1031, 1031},
        {"1031", {1033, 1031}, 1033, 1031},  // the preference wins
        {"1031", {1033}, 1033, 1033},        // German tables, but German not installed
        {"1031", {1033}, 1031, 1031},        // ... then the user's language, if there is a table
        {"1036", {1033, 1036}, 1031, 1031},  // no French table
        {"1036", {1033, 1036}, 1036, 1033},
        {"German", {1033, 1031}, 1033, 1033},  // not a number: no preference
        {"70000", {1033, 1031}, 1033, 1033},
    };
    for (const Case& c : cases) {
        // Each case starts without a file, so an earlier case's preference does not carry over.
        std::filesystem::remove(iniPath());
        if (c.preference) prefer(c.preference);
        installed(c.installed, c.user);
        // Resetting makes the next decision read the case's installed list, not the cached one.
        ResetLanguageLists();
        EXPECT_EQ(DecideStartLanguage(), c.start) << (c.preference ? c.preference : "-") << " " << c.user;
        // DecideStartLanguage also makes its answer the current language.
        EXPECT_EQ(toollib::GetCurrentLanguage(), c.start);
    }
}

TEST_F(LanguageTest, NamesFromTheTablesElseFromTheSystem) {
    EXPECT_EQ(LanguageName(1033), "English (U.S)");
    EXPECT_EQ(LanguageName(1031), "Deutsch");
    // 1036 has no table here, so its name comes from the system.
    EXPECT_EQ(LanguageName(1036), "French");
}

TEST_F(LanguageTest, PreferenceFileReadAndWritten) {
    toollib::SetCurrentLanguage(1033);
    // Both a missing file and a value that is not a number read as 0.
    EXPECT_EQ(ReadLanguagePreference(), 0) << "no file";
    prefer("not a number");
    EXPECT_EQ(ReadLanguagePreference(), 0);
    std::filesystem::remove(iniPath());
    WriteLanguagePreference(1033);
    // The file holds exactly the section header line and one key=value line.
    EXPECT_EQ(readFile(iniPath()), std::string("[") + kSection + "]\nSettingLanguage=1033\n");
    EXPECT_EQ(ReadLanguagePreference(), 1033);
}

// A FIFO under the preferences file's name holds no preference, and the window still comes up
// (it used to wait for a writer before it appeared); choosing a language leaves the FIFO be.
TEST_F(LanguageTest, APreferencesFifoIsNoPreference) {
    installed({1033, 1031}, 1031);
    std::filesystem::create_directories(iniPath().parent_path());
    // Reading from a FIFO blocks until a writer opens it, which is why one stands in the
    // preferences file's place here.
    ASSERT_EQ(::mkfifo(iniPath().c_str(), 0600), 0);
    auto dlg = window();
    ASSERT_TRUE(dlg->IsInitialised());
    // 1237 is the Deutsch item, and the user's language is 1031.
    EXPECT_EQ(dlg->CurrentLanguageItem(), 1237) << "the user's language, as with no file";
    action(dlg->LanguageMenuBar(), 1236)->trigger();
    // Still a FIFO: choosing English did not replace it with a file.
    EXPECT_EQ(std::filesystem::status(iniPath()).type(), std::filesystem::file_type::fifo);
}

TEST_F(LanguageTest, OnlyEnglishInstalled) {
    installed({1033}, 1033);
    auto dlg = window();
    ASSERT_NE(dlg->LanguageMenuBar(), nullptr);
    EXPECT_EQ(items(dlg->LanguageMenuBar(), 0), (std::vector<Item>{{"English (U.S)", 1236, true}}));
    EXPECT_EQ(dlg->CurrentLanguageItem(), 1236);
    // Choosing the language already current still writes the preference.
    action(dlg->LanguageMenuBar(), 1236)->trigger();
    EXPECT_EQ(readFile(iniPath()), std::string("[") + kSection + "]\nSettingLanguage=1033\n");
    EXPECT_TRUE(action(dlg->LanguageMenuBar(), 1236)->isChecked());
}

TEST_F(LanguageTest, ChoosingGermanStoresItAndRetextsTheWindow) {
    auto dlg = window();
    QMenuBar* bar = dlg->LanguageMenuBar();
    ASSERT_NE(bar, nullptr);
    // The top-level titles come from the language tables, trailing space included.
    EXPECT_EQ(bar->actions().at(0)->text(), "Language: ");
    EXPECT_EQ(bar->actions().at(1)->text(), "Help");
    EXPECT_EQ(items(bar, 0), (std::vector<Item>{{"English (U.S)", 1236, true}, {"Deutsch", 1237, false}}));
    EXPECT_EQ(items(bar, 1), (std::vector<Item>{{"About", 1066, false}}));
    // Command ids start at 1236 and follow the menu order; each maps to its language.
    EXPECT_EQ(dlg->LanguageMap(), (std::map<int, uint16_t>{{1236, 1033}, {1237, 1031}}));

    action(bar, 1237)->trigger();
    EXPECT_EQ(toollib::GetCurrentLanguage(), 1031);
    EXPECT_EQ(items(bar, 0), (std::vector<Item>{{"English (U.S)", 1236, false}, {"Deutsch", 1237, true}}));
    EXPECT_EQ(dlg->CurrentLanguageItem(), 1237);
    EXPECT_EQ(readFile(iniPath()), std::string("[") + kSection + "]\nSettingLanguage=1031\n");
    // Choosing German retexts the menu titles, the Help item, the controls and the window title.
    EXPECT_EQ(bar->actions().at(0)->text(), "Sprache: ");
    EXPECT_EQ(bar->actions().at(1)->text(), "Hilfe");
    EXPECT_EQ(items(bar, 1), (std::vector<Item>{{"Info", 1066, false}}));
    EXPECT_EQ(dlg->CloseButton().text(), "Schließen");
    EXPECT_EQ(dlg->QuickFormatCheck().text(), "Schnellformatierung");
    EXPECT_EQ(dlg->OptionsFrame().title(), "Formatierungsoptionen");
    EXPECT_EQ(dlg->windowTitle(), "Datakite Zuzu Doduzir ");

    // The next run starts in German.
    dlg.reset();
    ResetLanguageLists();
    // With the window, lists and current language cleared, the start decision can come only from
    // the file written above.
    toollib::SetCurrentLanguage(0);
    EXPECT_EQ(DecideStartLanguage(), 1031);
}

// Items beyond the eleventh get command ids past the reserved range: they show, but do nothing.
TEST_F(LanguageTest, MoreThanElevenLanguages) {
    std::vector<uint16_t> languages;
    // Made-up languages 0x7E01 to 0x7E0C, one string table each.
    for (uint16_t language = 0x7E01; language <= 0x7E0C; ++language) {  // twelve made-up tables
        std::string block;
        const std::string name = "Language " + std::to_string(language - 0x7E00);
        // A string table block of 16 entries, each a 16-bit little-endian length followed by
        // 16-bit characters. Only entry 13 holds the name; the names here are ASCII, so each high
        // byte is 0.
        for (int i = 0; i < 16; ++i) {
            const std::string s = i == 13 ? name : "";
            block += char(s.size());
            block += char(0);
            for (char c : s) {
                block += c;
                block += char(0);
            }
        }
        // Stored as a resource of type "#6", block 1, under that language.
        testres::add("#6", 1, language, block);
        languages.push_back(language);
    }
    installed(languages, 1033);
    auto dlg = window();
    const auto menu = items(dlg->LanguageMenuBar(), 0);
    // Twelve made-up languages plus English (U.S), which is appended last.
    ASSERT_EQ(menu.size(), 13u);
    // The twelfth item gets 1236 + 11 = 1247, one past the eleven ids 1236 to 1246.
    EXPECT_EQ(menu[11].command, 1247);
    EXPECT_EQ(menu[12].text, "English (U.S)");
    EXPECT_TRUE(menu[12].checked);
    action(dlg->LanguageMenuBar(), 1247)->trigger();
    EXPECT_EQ(toollib::GetCurrentLanguage(), 1033);
    // Triggering 1247 changed neither the language nor the preferences file.
    EXPECT_FALSE(std::filesystem::exists(iniPath()));
    action(dlg->LanguageMenuBar(), 1246)->trigger();
    // 1246 = 1236 + 10, the eleventh item, which maps to the eleventh table, 0x7E0B.
    EXPECT_EQ(toollib::GetCurrentLanguage(), 0x7E0B);
}

}  // namespace
