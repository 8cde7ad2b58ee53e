/*
 * Converts UTF-8 to UTF-16 one code point at a time. decode reads a lead byte and its continuation
 * bytes, and toUtf16 writes each code point below U+10000 as one unit and each higher one as a
 * surrogate pair.
 */
#include "machine/sim/hid/Utf16.h"

#include <cstdint>

namespace machine::sim {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// The code point at text[i], advancing i; kReplacement for a malformed sequence.
char32_t decode(std::string_view text, size_t& i) {
    const auto lead = static_cast<uint8_t>(text[i++]);
    if (lead < 0x80) return lead;
    int extra = 0;
    char32_t cp = 0;
    // The lead byte's high bits give the sequence length: 110xxxxx means 1 continuation byte,
    // 1110xxxx means 2, and 11110xxx means 3.
    if ((lead & 0xE0) == 0xC0) {
        extra = 1;
        cp = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2;
        cp = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3;
        cp = lead & 0x07;
    } else {
        // A stray continuation byte, or a lead of 0xF8 and above, consumes just that byte.
        return kReplacement;
    }
    for (int k = 0; k < extra; ++k) {
        // A bad continuation byte is not consumed, so the next call decodes it as a lead byte.
        if (i >= text.size() || (static_cast<uint8_t>(text[i]) & 0xC0) != 0x80) return kReplacement;
        cp = cp << 6 | (static_cast<uint8_t>(text[i++]) & 0x3F);
    }
    // Surrogate code points and values above U+10FFFF cannot appear in valid UTF-8.
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return kReplacement;
    return cp;
}

}  // namespace

std::u16string toUtf16(std::string_view text) {
    std::u16string out;
    for (size_t i = 0; i < text.size();) {
        const char32_t cp = decode(text, i);
        if (cp < 0x10000) {
            out.push_back(static_cast<char16_t>(cp));
        } else {
            // Worked case: U+1F600 minus 0x10000 is 0xF600, which gives the high unit 0xD800 +
            // 0x3D = 0xD83D and the low unit 0xDC00 + 0x200 = 0xDE00.
            out.push_back(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
        }
    }
    return out;
}

}  // namespace machine::sim
