/*
 * Parses and prints firmware versions with from_chars and to_chars, which do not use the locale,
 * and orders versions by number, then by suffix byte.
 */
#include "sdk/core/FirmwareVersion.h"

#include <charconv>
#include <cmath>

namespace sdk {

namespace {

bool isSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

}  // namespace

FirmwareVersion FirmwareVersion::Parse(std::string_view text) {
    FirmwareVersion version;
    std::string_view digits = text.substr(0, 4);
    // Read like the C library's strtod: leading blanks and a plus sign are allowed, and the
    // number ends where the digits do.
    while (!digits.empty() && isSpace(digits.front())) digits.remove_prefix(1);
    if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
    double number = 0.0;
    // from_chars stops at the first character that is not part of the number, so "2.5x" gives 2.5.
    // A failed or non-finite read leaves the number at 0.
    const auto [end, error] =
        std::from_chars(digits.data(), digits.data() + digits.size(), number);
    (void)end;
    if (error == std::errc() && std::isfinite(number)) version.number = number;
    if (text.size() >= 5) version.suffix = text[4];
    return version;
}

std::string FirmwareVersion::Text() const {
    char buffer[32];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, number, std::chars_format::general, 6);
    std::string text(buffer, result.ptr);
    // Example: 3.0 prints as "3", becomes "3." and then "3.00"; 4.3 prints as "4.3" and becomes
    // "4.30".
    if (text.size() == 1) text += '.';
    while (text.size() < 4) text += '0';
    if (suffix != 0) text += suffix;
    return text;
}

bool FirmwareVersion::operator<(const FirmwareVersion& other) const {
    if (number != other.number) return number < other.number;
    // Suffixes are compared as unsigned bytes, so those above 127 sort after plain ASCII ones.
    return static_cast<unsigned char>(suffix) < static_cast<unsigned char>(other.suffix);
}

}  // namespace sdk
