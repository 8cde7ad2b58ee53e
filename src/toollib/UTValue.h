#pragma once
// Conversions of the UI description's key values. They never fail: a malformed number reads as
// far as its digits go, a malformed colour is "no colour" (0xFFFFFFFF). Independent of the
// process locale, and saturating instead of overflowing on absurdly long numbers.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace toollib {

constexpr uint32_t kNoColour = 0xFFFFFFFF;

// Colour value as the platform keeps it: red in the low byte.
constexpr uint32_t UTMakeRGB(uint8_t r, uint8_t g, uint8_t b) {
    return uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16;
}

// Leading blanks, an optional sign, decimal digits up to the first non-digit; 0 without digits.
int UTParseInt(std::string_view text);
long UTParseLong(std::string_view text);
// True unless the first character is the digit 0.
bool UTParseBool(std::string_view text);
// "r,g,b" with only the low 8 bits of each part; kNoColour unless all three parts are non-empty.
uint32_t UTParseRGB(std::string_view text);

// Splits text at up to parts - 1 commas: each part runs to the next comma, the last one to the
// end of the text. A comma at position 0 separates nothing, and every part after a missing comma
// stays empty.
std::vector<std::string> UTSplitParts(std::string_view text, size_t parts);

}  // namespace toollib
