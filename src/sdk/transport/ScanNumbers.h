#pragma once
// Numbers read the way the C library's scanf reads "%d" and "%X" (leading white space skipped,
// an optional sign, "0x" allowed before hex digits), and literal text matched exactly, without
// the C library, so that no locale can change the result.
#include <cstdint>
#include <string_view>

namespace sdk {

inline void SkipScanSpace(std::string_view& text) {
    while (!text.empty() && (text.front() == ' ' || (text.front() >= '\t' && text.front() <= '\r')))
        text.remove_prefix(1);
}

inline bool ScanLiteral(std::string_view& text, std::string_view literal) {
    if (text.substr(0, literal.size()) != literal) return false;
    text.remove_prefix(literal.size());
    return true;
}

inline int HexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// base 10 or 16. The value saturates instead of overflowing.
inline bool ScanNumber(std::string_view& text, int base, int64_t& out) {
    SkipScanSpace(text);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (base == 16 && text.size() >= 3 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X') &&
        HexDigitValue(text[2]) >= 0)
        text.remove_prefix(2);
    const auto digit = [base](char c) {
        const int v = HexDigitValue(c);
        return v >= 0 && v < base ? v : -1;
    };
    if (text.empty() || digit(text.front()) < 0) return false;
    int64_t value = 0;
    while (!text.empty() && digit(text.front()) >= 0) {
        if (value < (int64_t{1} << 40)) value = value * base + digit(text.front());
        text.remove_prefix(1);
    }
    out = negative ? -value : value;
    return true;
}

}  // namespace sdk
