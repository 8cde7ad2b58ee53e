/*
 * Parses description values without the C locale. parseInteger accumulates with saturation,
 * UTSplitParts cuts comma-separated parts, and UTParseRGB keeps the low byte of each of three
 * integer parts.
 */
#include "toollib/UTValue.h"

#include <limits>

namespace toollib {
namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

template <typename T>
T parseInteger(std::string_view s) {
    size_t i = 0;
    while (i < s.size() && isBlank(s[i])) ++i;
    bool negative = false;
    // The sign is consumed only when a digit or anything else follows it; a lone "-" reads as 0.
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    // Accumulate toward the sign so that the most negative value is reachable.
    constexpr T lo = std::numeric_limits<T>::min();
    constexpr T hi = std::numeric_limits<T>::max();
    T v = 0;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
        const T d = s[i] - '0';
        if (negative) {
            // The bound comes from dividing toward zero. For "-2147483648" with int, v =
            // -214748364 and d = 8 give (lo + 8) / 10 = -214748364, which is not less, so v
            // becomes lo exactly. With d = 9 the bound is -214748363 and v saturates at lo.
            v = v < (lo + d) / 10 ? lo : v * 10 - d;
        } else {
            // For "2147483648", v = 214748364 exceeds (hi - 8) / 10 = 214748363, so v becomes hi.
            // Later digits keep it at hi.
            v = v > (hi - d) / 10 ? hi : v * 10 + d;
        }
    }
    return v;
}

}  // namespace

int UTParseInt(std::string_view text) {
    return parseInteger<int>(text);
}

long UTParseLong(std::string_view text) {
    return parseInteger<long>(text);
}

bool UTParseBool(std::string_view text) {
    // An empty text counts as true; "01" is false and "yes" is true.
    return text.empty() || text[0] != '0';
}

std::vector<std::string> UTSplitParts(std::string_view text, size_t parts) {
    std::vector<std::string> out(parts);
    size_t start = 0;
    for (size_t i = 0; i + 1 < parts; ++i) {
        const size_t comma = text.find(',', start);
        // comma == 0 is tested against the absolute position, so it only fires for a leading
        // comma. An early return leaves every later part empty, including the last: ("a,b", 3)
        // gives {"a", "", ""}.
        if (comma == std::string_view::npos || comma == 0) return out;
        out[i] = std::string(text.substr(start, comma - start));
        start = comma + 1;
    }
    // The last part takes the rest, commas included: ("1,2,3,4", 3) gives "3,4", which UTParseInt
    // then reads as 3.
    out[parts - 1] = std::string(text.substr(start));
    return out;
}

uint32_t UTParseRGB(std::string_view text) {
    const auto parts = UTSplitParts(text, 3);
    for (const auto& p : parts) {
        if (p.empty()) return kNoColour;
    }
    // Each part keeps its low byte, so "300" gives 44 and "-1" gives 255.
    return UTMakeRGB(uint8_t(UTParseInt(parts[0]) & 0xFF), uint8_t(UTParseInt(parts[1]) & 0xFF),
                     uint8_t(UTParseInt(parts[2]) & 0xFF));
}

}  // namespace toollib
