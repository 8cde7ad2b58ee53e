/*
 * Reads and writes the stored language through the OS profile functions. The section name is
 * string 21 of whatever language is current at each call, so a read and a write made under
 * different current languages can use different sections.
 */
#include "bootutility/ui/Preferences.h"

#include <string>

#include "os/Profile.h"
#include "toollib/LangString.h"

namespace bootutility::ui {

namespace {

std::string section() {
    std::string name;
    toollib::LoadLangString(name, kPreferencesSectionString);
    return name;
}

}  // namespace

int ReadLanguagePreference() {
    // The default is 0, which DecideStartLanguage treats as no preference.
    return os::getPrivateProfileInt(section(), kLanguageKey, 0, kPreferencesFile);
}

void WriteLanguagePreference(uint16_t language) {
    os::writePrivateProfileString(section(), kLanguageKey, std::to_string(language),
                                  kPreferencesFile);
}

}  // namespace bootutility::ui
