#pragma once
// A key's firmware version: a number and an optional suffix character, ordered by number first.
// Parsing and printing never depend on the process locale (a German locale would otherwise read
// "2.51" as 2).
#include <string>
#include <string_view>

namespace sdk {

struct FirmwareVersion {
    double number = 0.0;
    char suffix = 0;  // 0: none

    // The first four characters are the number ("2.51", "4.3"), a fifth one is the suffix.
    // Text that does not start with a number gives 0.
    static FirmwareVersion Parse(std::string_view text);

    // The number with up to six significant digits, padded to at least four characters
    // ("2.51", "4.30", "3.00"), followed by the suffix when there is one.
    std::string Text() const;

    bool operator==(const FirmwareVersion& other) const {
        return number == other.number && suffix == other.suffix;
    }
    bool operator<(const FirmwareVersion& other) const;
    bool operator>(const FirmwareVersion& other) const { return other < *this; }
    bool operator<=(const FirmwareVersion& other) const { return !(other < *this); }
    bool operator>=(const FirmwareVersion& other) const { return !(*this < other); }
};

}  // namespace sdk
