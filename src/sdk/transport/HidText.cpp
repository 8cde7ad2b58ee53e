/*
 * Converts UTF-16 text to UTF-8. HidStringToText reads units until a zero or maxUnits, joins a
 * high surrogate with a following low one into one code point, and turns any unpaired surrogate
 * into '?'. It passes each code point to append, which writes one to four UTF-8 bytes.
 */
#include "sdk/transport/HidText.h"

namespace sdk {

namespace {

// The byte count follows the code point's range: below 0x80 one byte, below 0x800 two, below
// 0x10000 three, otherwise four. For example, U+00E9 becomes 0xC3 0xA9.
void append(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | cp >> 6);
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | cp >> 12);
        out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | cp >> 18);
        out += static_cast<char>(0x80 | (cp >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

bool isHigh(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool isLow(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

}  // namespace

std::string HidStringToText(const char16_t* units, size_t maxUnits) {
    std::string out;
    if (units == nullptr) return out;
    for (size_t i = 0; i < maxUnits && units[i] != u'\0'; ++i) {
        const char16_t u = units[i];
        // A high surrogate pairs only when the next unit is still within maxUnits and is a low
        // surrogate. For example, 0xD83D then 0xDE00 gives 0x10000 + (0x3D << 10) + 0x200 =
        // 0x1F600, and the ++i below consumes the low unit.
        if (isHigh(u) && i + 1 < maxUnits && isLow(units[i + 1])) {
            append(out, 0x10000 + ((char32_t{u} - 0xD800) << 10) + (units[i + 1] - 0xDC00));
            ++i;
        } else if (isHigh(u) || isLow(u)) {
            out += '?';
        } else {
            append(out, u);
        }
    }
    return out;
}

}  // namespace sdk
