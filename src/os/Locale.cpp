/*
 * Maps POSIX locale names to Windows language ids through ICU. The code set is removed, a likely
 * territory is added when the name has none, and uloc_getLCID then yields the id. The user's
 * language comes from the first non-empty locale variable in the environment. The installed
 * languages come from glibc locale archives and per-locale folders, searched in the LOCPATH
 * folders and then the default folder. Test overrides, kept behind a mutex, take precedence over
 * both system sources.
 */
#include "os/Locale.h"

#include <unicode/uloc.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <fstream>
#include <mutex>

namespace os {
namespace {

namespace fs = std::filesystem;

// The fallback used whenever the environment names no usable language.
constexpr uint16_t kEnglishUnitedStates = 1033;
// Where glibc keeps compiled locales unless LOCPATH says otherwise.
constexpr const char* kLocaleFolder = "/usr/lib/locale";

// Values set through the test seams; nullopt means the system is asked instead.
struct Overrides {
    std::mutex mutex;
    std::optional<uint16_t> user;
    std::optional<std::vector<uint16_t>> installed;
};

Overrides& overrides() {
    static Overrides o;
    return o;
}

std::string envValue(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

// "de_DE.UTF-8@euro" -> "de_DE@euro": the code set says nothing about the language.
std::string withoutCodeSet(std::string_view name) {
    const size_t at = name.find('@');
    const std::string_view base = name.substr(0, at);
    // For example, "de_DE.UTF-8@euro" splits into base "de_DE.UTF-8" and modifier "@euro"; the dot
    // at index 5 cuts the base, giving "de_DE@euro". A base without a dot is kept whole.
    const std::string_view modifier = at == std::string_view::npos ? "" : name.substr(at);
    const size_t dot = base.find('.');
    return std::string(base.substr(0, dot)) + std::string(modifier);
}

// "de" -> "de_DE": the territory the language is most likely spoken in.
std::string withLikelyTerritory(const std::string& name) {
    std::array<char, ULOC_FULLNAME_CAPACITY> full{};
    UErrorCode error = U_ZERO_ERROR;
    uloc_addLikelySubtags(name.c_str(), full.data(), int32_t(full.size()), &error);
    // The not-terminated warning means the result filled the buffer without a terminating zero, so
    // it is rejected like an error.
    if (U_FAILURE(error) || error == U_STRING_NOT_TERMINATED_WARNING) return name;
    std::array<char, ULOC_LANG_CAPACITY> language{};
    std::array<char, ULOC_COUNTRY_CAPACITY> country{};
    error = U_ZERO_ERROR;
    uloc_getLanguage(full.data(), language.data(), int32_t(language.size()), &error);
    // Both calls share one error code. ICU functions return at once when the code already holds a
    // failure, so the single check below covers both calls.
    uloc_getCountry(full.data(), country.data(), int32_t(country.size()), &error);
    if (U_FAILURE(error) || country[0] == 0) return name;
    return std::string(language.data()) + "_" + country.data();
}

bool hasTerritory(const std::string& name) {
    std::array<char, ULOC_COUNTRY_CAPACITY> country{};
    UErrorCode error = U_ZERO_ERROR;
    uloc_getCountry(name.c_str(), country.data(), int32_t(country.size()), &error);
    return U_SUCCESS(error) && country[0] != 0;
}

uint32_t read32(const std::string& bytes, size_t at) {
    const auto b = [&](size_t i) { return uint32_t(uint8_t(bytes[at + i])); };
    // Little-endian: the bytes 01 02 03 04 give 0x04030201.
    return b(0) | b(1) << 8 | b(2) << 16 | b(3) << 24;
}

std::string readRange(std::ifstream& in, uint64_t offset, uint64_t size) {
    std::string out(size, '\0');
    // clear() resets the eof and fail flags left by earlier reads so that seekg can work. A short
    // read returns an empty string, which callers compare against the size they expected.
    in.clear();
    in.seekg(std::streamoff(offset));
    if (!in.read(out.data(), std::streamsize(size))) return {};
    return out;
}

// Folders holding one compiled locale each (those made without the archive).
std::vector<std::string> localeFolderNames(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        // A folder counts as a compiled locale only if it holds LC_CTYPE. The error_code overloads
        // make unreadable entries get skipped instead of throwing.
        if (entry.is_directory(error) && fs::exists(entry.path() / "LC_CTYPE", error)) {
            names.push_back(entry.path().filename().string());
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> systemLocaleNames() {
    std::vector<fs::path> folders;
    // LOCPATH folders come before the default one, as glibc searches them.
    const std::string locpath = envValue("LOCPATH");
    // Empty fields are skipped. "a::b" gives the folders "a" and "b": start moves 0, 2, 3, then 5,
    // which ends the loop. An empty LOCPATH adds no folder.
    for (size_t start = 0; start <= locpath.size() && !locpath.empty();) {
        const size_t colon = std::min(locpath.find(':', start), locpath.size());
        if (colon > start) folders.emplace_back(locpath.substr(start, colon - start));
        start = colon + 1;
    }
    folders.emplace_back(kLocaleFolder);
    std::vector<std::string> names;
    for (const fs::path& folder : folders) {
        // Within each folder, the sorted archive names come first, then the folder locales. Names
        // repeated across folders are kept here; installedLanguages removes duplicates by
        // language.
        auto archived = localeArchiveNames(folder / "locale-archive");
        std::sort(archived.begin(), archived.end());
        names.insert(names.end(), archived.begin(), archived.end());
        const auto loose = localeFolderNames(folder);
        names.insert(names.end(), loose.begin(), loose.end());
    }
    return names;
}

}  // namespace

uint16_t languageOfLocaleName(std::string_view name) {
    std::string id = withoutCodeSet(name);
    if (id.empty() || id == "C" || id == "POSIX") return 0;
    if (!hasTerritory(id)) id = withLikelyTerritory(id);
    // uloc_getLCID returns 0 for an unknown name. Masking to the low 16 bits drops any sort bits
    // of the locale id.
    return uint16_t(uloc_getLCID(id.c_str()) & 0xFFFF);
}

uint16_t userDefaultLanguage() {
    {
        std::lock_guard lock(overrides().mutex);
        if (overrides().user) return *overrides().user;
    }
    // The first non-empty variable decides the result, even when its language is unknown; later
    // variables are not consulted then.
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const std::string value = envValue(variable);
        if (value.empty()) continue;
        const uint16_t language = languageOfLocaleName(value);
        return language != 0 ? language : kEnglishUnitedStates;
    }
    return kEnglishUnitedStates;
}

std::vector<uint16_t> installedLanguages() {
    {
        std::lock_guard lock(overrides().mutex);
        if (overrides().installed) return *overrides().installed;
    }
    std::vector<uint16_t> languages;
    for (const std::string& name : systemLocaleNames()) {
        const uint16_t language = languageOfLocaleName(name);
        // The linear search keeps each language at the position where it was first found.
        if (language != 0 && std::find(languages.begin(), languages.end(), language) ==
                                 languages.end()) {
            languages.push_back(language);
        }
    }
    return languages;
}

std::string englishLanguageName(uint16_t language) {
    if (language == 0) return {};  // the neutral id names no language
    std::array<char, ULOC_FULLNAME_CAPACITY> locale{};
    UErrorCode error = U_ZERO_ERROR;
    uloc_getLocaleForLCID(language, locale.data(), int32_t(locale.size()), &error);
    if (U_FAILURE(error) || locale[0] == 0) return {};
    std::array<UChar, 128> wide{};
    const int32_t length =
        uloc_getDisplayLanguage(locale.data(), "en", wide.data(), int32_t(wide.size()), &error);
    // A length that reaches the buffer size means the name was truncated, so it is rejected.
    if (U_FAILURE(error) || length <= 0 || length >= int32_t(wide.size())) return {};
    std::array<char, 512> utf8{};
    int32_t bytes = 0;
    u_strToUTF8(utf8.data(), int32_t(utf8.size()), &bytes, wide.data(), length, &error);
    // bytes holds the length required, so a value that reaches the buffer size means truncated
    // output.
    if (U_FAILURE(error) || bytes >= int32_t(utf8.size())) return {};
    return std::string(utf8.data(), size_t(bytes));
}

// The archive starts with a header of 32-bit little-endian words: magic, serial, then offset,
// used and size of the name hash table, of the string area, ... Each hash entry is three words:
// hash value, name offset, locale record offset (0 for a free slot).
std::vector<std::string> localeArchiveNames(const fs::path& archive) {
    constexpr uint32_t kMagic = 0xDE020109;
    constexpr size_t kHeaderBytes = 14 * 4;
    constexpr uint64_t kMostSlots = 1u << 20;  // far beyond any real archive
    std::ifstream in(archive, std::ios::binary);
    if (!in) return {};
    in.seekg(0, std::ios::end);
    const uint64_t fileSize = uint64_t(std::max<std::streamoff>(0, in.tellg()));
    const std::string header = readRange(in, 0, std::min<uint64_t>(kHeaderBytes, fileSize));
    if (header.size() < kHeaderBytes || read32(header, 0) != kMagic) return {};
    // These are the third word (hash table offset) and the fifth word (hash table size). Slots are
    // scanned up to the size, not the used count, and free slots are recognised by their record.
    const uint64_t hashOffset = read32(header, 8);
    const uint64_t slots = read32(header, 16);
    // The cap bounds the table read to at most 12 MiB, and in 64-bit arithmetic the sum cannot
    // overflow.
    if (slots > kMostSlots || hashOffset + slots * 12 > fileSize) return {};
    const std::string table = readRange(in, hashOffset, slots * 12);
    if (table.size() != slots * 12) return {};
    std::vector<std::string> names;
    for (uint64_t i = 0; i < slots; ++i) {
        const uint32_t nameOffset = read32(table, i * 12 + 4);
        const uint32_t record = read32(table, i * 12 + 8);
        // A record offset of 0 marks a free slot; a name offset beyond the end of the file is
        // skipped.
        if (record == 0 || nameOffset >= fileSize) continue;
        // Each name is read as at most 256 bytes, or fewer near the end of the file.
        const std::string raw = readRange(in, nameOffset, std::min<uint64_t>(256, fileSize - nameOffset));
        const size_t end = raw.find('\0');
        if (end == std::string::npos || end == 0) continue;  // no terminated name: damaged
        names.push_back(raw.substr(0, end));
    }
    return names;
}

// The mutex lets tests change the value while other threads read it.
void setUserDefaultLanguageForTests(std::optional<uint16_t> language) {
    std::lock_guard lock(overrides().mutex);
    overrides().user = language;
}

void setInstalledLanguagesForTests(std::optional<std::vector<uint16_t>> languages) {
    std::lock_guard lock(overrides().mutex);
    overrides().installed = std::move(languages);
}

}  // namespace os
