/*
 * Builds the process-wide language lists once and decides which string-table language is current
 * at start. Init gathers the languages that have string tables and the installed languages, each
 * installed language once, with English (United States) appended when absent. DecideStartLanguage
 * then checks the stored preference against both lists and falls back to the user's default
 * language, then to English (United States). The lists live in one heap object reached through
 * LanguageLists. ResetLanguageLists overwrites that object with a fresh, uninitialised one, so the
 * next Init reads the system again.
 */
#include "bootutility/ui/LanguageSelection.h"

#include <algorithm>

#include "bootutility/ui/Preferences.h"
#include "os/Locale.h"
#include "toollib/LangString.h"

namespace bootutility::ui {

namespace {

bool contains(const std::vector<uint16_t>& list, uint16_t value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

CLanguageLists*& instance() {
    static CLanguageLists* lists = new CLanguageLists;  // never destroyed: used up to exit
    return lists;
}

}  // namespace

void CLanguageLists::Init() {
    if (initialised_) return;
    // The flag is set before any reading, so a second call returns at once even if the lists came
    // out empty.
    initialised_ = true;
    resource_ = toollib::StringTableLanguages(kLanguageNameString);
    installed_.clear();
    for (uint16_t language : os::installedLanguages()) {
        if (!contains(installed_, language)) installed_.push_back(language);
    }
    // Appending English here means the final fallback is always an installed language, so
    // DecideStartLanguage's two-list check can accept it.
    if (!contains(installed_, kEnglishUnitedStates)) installed_.push_back(kEnglishUnitedStates);
    const uint16_t user = os::userDefaultLanguage();
    // This makes a language current before any preference is read, which matters because the
    // preference section name is itself looked up in the current language.
    toollib::SetCurrentLanguage(IsResourceLanguage(user) ? user : kEnglishUnitedStates);
}

std::vector<uint16_t> CLanguageLists::MenuLanguages() const {
    std::vector<uint16_t> menu;
    for (uint16_t language : installed_) {
        if (IsResourceLanguage(language)) menu.push_back(language);
    }
    // English is offered even when no table for it was registered.
    if (!contains(menu, kEnglishUnitedStates)) menu.push_back(kEnglishUnitedStates);
    return menu;
}

bool CLanguageLists::IsResourceLanguage(uint16_t language) const {
    return contains(resource_, language);
}

bool CLanguageLists::IsInstalledLanguage(uint16_t language) const {
    return contains(installed_, language);
}

CLanguageLists& LanguageLists() {
    return *instance();
}

void ResetLanguageLists() {
    *instance() = CLanguageLists();
}

uint16_t DecideStartLanguage() {
    CLanguageLists& lists = LanguageLists();
    // Init must come first: ReadLanguagePreference looks up its section name in the language Init
    // made current.
    lists.Init();
    const int preference = ReadLanguagePreference();
    uint16_t language = kEnglishUnitedStates;
    // The range check comes before the cast: 66569 (0x10409) would otherwise truncate to 1033 and
    // be accepted as English (United States).
    if (preference > 0 && preference <= 0xFFFF && lists.IsResourceLanguage(uint16_t(preference)) &&
        lists.IsInstalledLanguage(uint16_t(preference))) {
        language = uint16_t(preference);
    } else if (const uint16_t user = os::userDefaultLanguage(); lists.IsResourceLanguage(user)) {
        language = user;
    }
    toollib::SetCurrentLanguage(language);
    return language;
}

std::string LanguageName(uint16_t language) {
    std::string name;
    // When the language's own table has no name string, the system's English name is used instead.
    if (toollib::LoadLangString(name, kLanguageNameString, language)) return name;
    return os::englishLanguageName(language);
}

}  // namespace bootutility::ui
