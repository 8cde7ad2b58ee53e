/*
 * Checks 8.3 names and builds their 11-byte directory form, and splits paths into components.
 * toDirName cuts the name at its first full stop, checks each part's length and characters, and
 * upper-cases ASCII letters into a blank-padded array. splitPath drops one leading separator and
 * refuses any empty component.
 */
#include "machine/fatfs/ShortName.h"

#include <algorithm>

namespace machine::fat {

namespace {

bool validCharacter(char c) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
    return std::string_view("!#$%&'()-@^_`{}~").find(c) != std::string_view::npos;
}

bool validPart(std::string_view part, size_t longest) {
    return !part.empty() && part.size() <= longest &&
           std::all_of(part.begin(), part.end(), validCharacter);
}

}  // namespace

bool toDirName(std::string_view name, DirName& out) {
    // The cut is at the first dot, so "A.B.C" has the extension "B.C", which fails because a dot
    // is not a valid character.
    const size_t dot = name.find('.');
    const std::string_view base = name.substr(0, dot);
    const std::string_view ext =
        dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
    if (!validPart(base, 8)) return false;
    // A name ending in a dot, such as "FILE.", has an empty extension and is refused.
    if (dot != std::string_view::npos && !validPart(ext, 3)) return false;
    DirName raw;
    raw.fill(' ');
    // Only a to z change; digits and punctuation keep their values.
    auto upper = [](char c) { return static_cast<uint8_t>(c >= 'a' && c <= 'z' ? c - 0x20 : c); };
    for (size_t i = 0; i < base.size() && i < 8; ++i) raw[i] = upper(base[i]);
    for (size_t i = 0; i < ext.size() && i < 3; ++i) raw[8 + i] = upper(ext[i]);
    out = raw;
    return true;
}

bool splitPath(std::string_view path, std::vector<std::string_view>& components) {
    // Only one separator is removed. Both "\\X" and a bare "\" therefore leave an empty first
    // component and fail, as does an empty path.
    if (!path.empty() && (path[0] == '\\' || path[0] == '/')) path.remove_prefix(1);
    std::vector<std::string_view> parts;
    for (;;) {
        const size_t cut = path.find_first_of("\\/");
        parts.push_back(path.substr(0, cut));
        if (parts.back().empty()) return false;
        if (cut == std::string_view::npos) break;
        path.remove_prefix(cut + 1);
    }
    components = std::move(parts);
    return true;
}

}  // namespace machine::fat
