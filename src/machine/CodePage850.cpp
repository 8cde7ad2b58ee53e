/*
 * Converts between UTF-8 text and code page 850 bytes, and classifies and upper-cases those bytes,
 * all by way of Unicode code points. Bytes below 0x80 map to the same code point, and the higher
 * 128 come from one table. codePointOf reads that table forward and byteOf searches it backward.
 * fromUtf8 decodes strict UTF-8 one code point at a time and maps each one to a byte, while toUtf8
 * encodes each byte's code point. The case functions work on code points and map the result back,
 * keeping the byte when the code page has no such character.
 */
#include "machine/CodePage850.h"

#include <array>
#include <optional>

namespace machine::cp850 {

namespace {

// Unicode code points of bytes 0x80-0xFF.
constexpr std::array<char32_t, 128> kHigh = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 0x80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 0x88
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 0x90
    0x00FF, 0x00D6, 0x00DC, 0x00F8, 0x00A3, 0x00D8, 0x00D7, 0x0192,  // 0x98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // 0xA0
    0x00BF, 0x00AE, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // 0xA8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x00C1, 0x00C2, 0x00C0,  // 0xB0
    0x00A9, 0x2563, 0x2551, 0x2557, 0x255D, 0x00A2, 0x00A5, 0x2510,  // 0xB8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x00E3, 0x00C3,  // 0xC0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x00A4,  // 0xC8
    0x00F0, 0x00D0, 0x00CA, 0x00CB, 0x00C8, 0x0131, 0x00CD, 0x00CE,  // 0xD0
    0x00CF, 0x2518, 0x250C, 0x2588, 0x2584, 0x00A6, 0x00CC, 0x2580,  // 0xD8
    0x00D3, 0x00DF, 0x00D4, 0x00D2, 0x00F5, 0x00D5, 0x00B5, 0x00FE,  // 0xE0
    0x00DE, 0x00DA, 0x00DB, 0x00D9, 0x00FD, 0x00DD, 0x00AF, 0x00B4,  // 0xE8
    0x00AD, 0x00B1, 0x2017, 0x00BE, 0x00B6, 0x00A7, 0x00F7, 0x00B8,  // 0xF0
    0x00B0, 0x00A8, 0x00B7, 0x00B9, 0x00B3, 0x00B2, 0x25A0, 0x00A0,  // 0xF8
};

// A linear search of the 128 table entries, where index i becomes byte 0x80 + i. Code points below
// 0x80 need no search, and a code point the table lacks gives nullopt.
std::optional<uint8_t> byteOf(char32_t c) {
    if (c < 0x80) return static_cast<uint8_t>(c);
    for (size_t i = 0; i < kHigh.size(); ++i) {
        if (kHigh[i] == c) return static_cast<uint8_t>(0x80 + i);
    }
    return std::nullopt;
}

char32_t codePointOf(uint8_t b) { return b < 0x80 ? char32_t{b} : kHigh[b - 0x80]; }

// The next code point of a strict UTF-8 text (no overlong forms, no surrogates), advancing
// text past it; nullopt when the text is malformed there.
std::optional<char32_t> nextCodePoint(std::string_view& text) {
    // text must not be empty here; fromUtf8 only calls this while bytes remain.
    const auto lead = static_cast<uint8_t>(text[0]);
    // The lead byte's top bits give the sequence length: 110xxxxx gives two, 1110xxxx three and
    // 11110xxx four. A stray continuation byte (10xxxxxx) or 0xF8-0xFF gives 0 and is rejected.
    size_t length = lead < 0x80           ? 1
                    : (lead >> 5) == 0x6  ? 2
                    : (lead >> 4) == 0xE  ? 3
                    : (lead >> 3) == 0x1E ? 4
                                          : 0;
    if (length == 0 || text.size() < length) return std::nullopt;
    // The mask keeps the lead byte's payload bits: 0x1F for two bytes, 0x0F for three, 0x07 for
    // four. Example: C3 A9 gives 0x03, then (0x03 << 6) | 0x29 = 0xE9.
    char32_t c = length == 1 ? lead : lead & (0x7F >> length);
    for (size_t i = 1; i < length; ++i) {
        const auto b = static_cast<uint8_t>(text[i]);
        if ((b & 0xC0) != 0x80) return std::nullopt;
        c = (c << 6) | (b & 0x3F);
    }
    static constexpr char32_t kShortest[] = {0, 0, 0x80, 0x800, 0x10000};
    // Rejects overlong forms, values past U+10FFFF and surrogates. For example, C0 80 decodes to
    // 0, which is below the two-byte minimum 0x80, so it fails. text is advanced only on success.
    if (c < kShortest[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return std::nullopt;
    text.remove_prefix(length);
    return c;
}

// Three bytes at most suffice, because every code point codePointOf can return is below 0x10000.
void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Simple (one character to one character) upper case of the letters code page 850 holds.
char32_t upperCodePoint(char32_t c) {
    if (c >= U'a' && c <= U'z') return c - 0x20;
    // Latin-1 lower-case letters sit 0x20 above their capitals. ÷ (0xF7) is skipped because 0xD7
    // is ×, and ÿ (0xFF) lies outside the range, so it stays as it is.
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 0x20;  // à-þ, not ÷
    if (c == 0x131) return U'I';                               // dotless ı
    return c;
}

// The lower-case letters among the code points of code page 850.
bool isLowerCodePoint(char32_t c) {
    return (c >= U'a' && c <= U'z') || (c >= 0xDF && c <= 0xFF && c != 0xF7) || c == 0xAA ||
           c == 0xB5 || c == 0xBA || c == 0x131 || c == 0x192;
}

}  // namespace

// Collects into a local string so out is written only when the whole text converts. An empty text
// gives an empty out and true.
bool fromUtf8(std::string_view utf8, std::string& out) {
    std::string bytes;
    while (!utf8.empty()) {
        const std::optional<char32_t> c = nextCodePoint(utf8);
        if (!c) return false;
        const std::optional<uint8_t> b = byteOf(*c);
        if (!b) return false;
        bytes += static_cast<char>(*b);
    }
    out = std::move(bytes);
    return true;
}

std::string toUtf8(std::string_view bytes) {
    std::string out;
    for (const char b : bytes) appendUtf8(out, codePointOf(static_cast<uint8_t>(b)));
    return out;
}

bool isLower(uint8_t byte) { return isLowerCodePoint(codePointOf(byte)); }

uint8_t toUpper(uint8_t byte) {
    // Example: 'a' (0x61) gives U+0061, whose upper case U+0041 is byte 0x41. When the upper-case
    // code point is not in the code page, byteOf fails and the byte comes back unchanged.
    const std::optional<uint8_t> upper = byteOf(upperCodePoint(codePointOf(byte)));
    return upper ? *upper : byte;
}

}  // namespace machine::cp850
