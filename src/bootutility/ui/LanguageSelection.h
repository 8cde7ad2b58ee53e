#pragma once
// Which language the program speaks: the languages it has string tables for, the languages
// installed on the system, the start language (preference, else the user's language, else
// English (United States)) and a language's name for the Language menu.
#include <cstdint>
#include <string>
#include <vector>

namespace bootutility::ui {

constexpr uint16_t kEnglishUnitedStates = 1033;
// The string holding each table's own language name; its block tells which tables exist.
constexpr int kLanguageNameString = 13;

class CLanguageLists {
public:
    // Builds the lists once (later calls do nothing) and makes the user's language current when
    // the program has a table for it, else English (United States).
    void Init();
    bool IsInitialised() const { return initialised_; }

    // Languages with a string table, in registration order.
    const std::vector<uint16_t>& ResourceLanguages() const { return resource_; }
    // Installed languages, each once, English (United States) last when the system lacks it.
    const std::vector<uint16_t>& InstalledLanguages() const { return installed_; }
    // The installed languages the program has tables for, English (United States) always.
    std::vector<uint16_t> MenuLanguages() const;

    bool IsResourceLanguage(uint16_t language) const;
    bool IsInstalledLanguage(uint16_t language) const;

private:
    bool initialised_ = false;
    std::vector<uint16_t> resource_;
    std::vector<uint16_t> installed_;
};

// The lists of this process.
CLanguageLists& LanguageLists();
// Forgets the lists, so that the next Init reads the system again (tests).
void ResetLanguageLists();

// Initialises the lists, decides the language of this run and makes it current.
uint16_t DecideStartLanguage();
// String 13 in that language's table, else the system's English name of the language.
std::string LanguageName(uint16_t language);

}  // namespace bootutility::ui
