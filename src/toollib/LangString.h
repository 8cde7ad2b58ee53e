#pragma once
// Texts of the program's string table in the current language. The table of each language is
// carried as blocks of 16 strings (resource type "#6", id = string id / 16 + 1).
#include <cstdint>
#include <string>
#include <vector>

namespace toollib {

constexpr const char* kStringTableType = "#6";
// Longest text a lookup gives, in bytes (UTF-8, never cut inside a character).
constexpr size_t kMaxLangStringBytes = 1023;

// The language every lookup uses; 0 (none) until the language selection sets one.
void SetCurrentLanguage(uint16_t language);
uint16_t GetCurrentLanguage();

// String id in the current language. id 0 gives an empty text and succeeds. Fails (text left
// untouched) with no current language, or when the language has no such string.
bool LoadLangString(std::string& text, int id);
// The same in a given language.
bool LoadLangString(std::string& text, int id, uint16_t language);

// The languages whose table holds the block of string id, in the order they were registered.
std::vector<uint16_t> StringTableLanguages(int id);

}  // namespace toollib
