#pragma once
// The one preference kept between runs: the language, in "KolvanexBootUtility.ini" (in the
// user's configuration folder), key "SettingLanguage", in the section named by string 21 of
// the language current at the time of the call.
#include <cstdint>

namespace bootutility::ui {

constexpr const char* kPreferencesFile = "KolvanexBootUtility.ini";
constexpr const char* kLanguageKey = "SettingLanguage";
constexpr int kPreferencesSectionString = 21;

// The stored language id; 0 when there is none or it is not a number.
int ReadLanguagePreference();
// Stores language in decimal. A file that cannot be written keeps no preference.
void WriteLanguagePreference(uint16_t language);

}  // namespace bootutility::ui
