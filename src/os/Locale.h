#pragma once
// Language facts of the user's system, as Windows language ids (LANGID: 1033 English (United
// States), 1031 German (Germany), ...): the user's default language, the languages of the
// installed locales, and the English name of a language.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace os {

// The language of the user's messages locale (LC_ALL, else LC_MESSAGES, else LANG). A locale
// that names no language ("C", "POSIX", unset, unknown) is taken as English (United States),
// which is what such a locale shows.
uint16_t userDefaultLanguage();

// The languages of the system's installed locales (the locale archive and the locale folders),
// in the order they are found, each once. Locales that name no language are left out.
std::vector<uint16_t> installedLanguages();

// The English name of a language ("German" for 1031); empty when the id names none.
std::string englishLanguageName(uint16_t language);

// The language id of a POSIX locale name ("de_DE.UTF-8", "pt_BR", "de", "sr_RS@latin"): the
// low 16 bits of its locale id. A name without a territory takes its most likely one. 0 when the
// name names no known language.
uint16_t languageOfLocaleName(std::string_view name);

// The locale names held by a glibc locale archive; empty when the file is missing or damaged.
std::vector<std::string> localeArchiveNames(const std::filesystem::path& archive);

// Test seams: a value replaces what the system says; nullopt goes back to the system.
void setUserDefaultLanguageForTests(std::optional<uint16_t> language);
void setInstalledLanguagesForTests(std::optional<std::vector<uint16_t>> languages);

}  // namespace os
