/*
 * Parses the plain-text version record into a FileVersionResource: parseVersionSection cuts the
 * text at its first NUL, splits it into lines and, after the required header, hands each non-empty
 * line to parseLine, which fills the two quadruples, opens string tables with BLOCK and adds
 * key=value pairs to the last table. Any line it cannot read makes the whole record none.
 */
#include "machine/VersionSection.h"

#include <cstdint>

namespace machine {
namespace {

// Decimal number up to 65535, nothing else (no sign, no blanks).
std::optional<uint16_t> parseWord(std::string_view s) {
    // Five digits at most keeps v far from overflow before the 65535 test; "65536" passes the
    // length test and fails that one.
    if (s.empty() || s.size() > 5) return std::nullopt;
    uint32_t v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return std::nullopt;
        v = v * 10 + uint32_t(c - '0');
    }
    if (v > 0xFFFF) return std::nullopt;
    return uint16_t(v);
}

std::optional<std::array<uint16_t, 4>> parseQuad(std::string_view s) {
    std::array<uint16_t, 4> out{};
    for (size_t i = 0; i < 4; ++i) {
        // The first three words end at a dot and the fourth at the end of the text, so "1.2.3"
        // fails at the missing third dot and "1.2.3.4.5" fails on the last word "4.5".
        const size_t dot = i < 3 ? s.find('.') : s.size();
        if (dot == std::string_view::npos) return std::nullopt;
        const auto word = parseWord(s.substr(0, dot));
        if (!word) return std::nullopt;
        out[i] = *word;
        s.remove_prefix(i < 3 ? dot + 1 : dot);
    }
    return out;
}

std::optional<uint16_t> parseHexWord(std::string_view s) {
    uint32_t v = 0;
    for (char c : s) {
        const int d = c >= '0' && c <= '9'   ? c - '0'
                      : c >= 'a' && c <= 'f' ? c - 'a' + 10
                      : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                             : -1;
        if (d < 0) return std::nullopt;
        v = v * 16 + uint32_t(d);
    }
    return uint16_t(v);
}

bool startsWith(std::string_view s, std::string_view prefix) {
    return s.substr(0, prefix.size()) == prefix;
}

bool parseLine(std::string_view line, FileVersionResource& out) {
    if (startsWith(line, "FILEVERSION ")) {
        out.fileVersion = parseQuad(line.substr(12));
        return out.fileVersion.has_value();
    }
    if (startsWith(line, "PRODUCTVERSION ")) {
        out.productVersion = parseQuad(line.substr(15));
        return out.productVersion.has_value();
    }
    if (startsWith(line, "BLOCK ")) {
        const std::string_view code = line.substr(6);
        // Exactly eight hex digits: "040904b0" gives language 0x0409 and code page 0x04B0.
        if (code.size() != 8) return false;
        const auto lang = parseHexWord(code.substr(0, 4));
        const auto page = parseHexWord(code.substr(4));
        if (!lang || !page) return false;
        out.stringTables.push_back({*lang, *page, {}});
        return true;
    }
    const size_t eq = line.find('=');
    // A value line needs a non-empty key and an earlier BLOCK; it splits at the first '=', so a
    // value may hold '=', and a repeated key replaces the earlier value.
    if (eq == std::string_view::npos || eq == 0 || out.stringTables.empty()) return false;
    out.stringTables.back().values[std::string(line.substr(0, eq))] =
        std::string(line.substr(eq + 1));
    return true;
}

}  // namespace

std::optional<FileVersionResource> parseVersionSection(std::string_view text) {
    text = text.substr(0, text.find('\0'));
    FileVersionResource out;
    bool first = true;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (first) {
            // The first line, even an empty one, must be exactly the header; a '\r' before its
            // '\n' has already been removed.
            if (line != "ZDVERSIONINFO 1") return std::nullopt;
            first = false;
            continue;
        }
        if (line.empty()) continue;
        if (!parseLine(line, out)) return std::nullopt;
    }
    if (first) return std::nullopt;
    // Both quadruples make the fixed part; a record with only one of them is malformed.
    if (out.fileVersion.has_value() != out.productVersion.has_value()) return std::nullopt;
    return out;
}

}  // namespace machine
