/*
 * Parses and checks the option values that describe the simulated key: size, C/H/S geometry,
 * firmware, serial and device flags. On success each returns an empty string and sets its output;
 * on failure it returns an error text quoting the input and leaves the output untouched.
 * DecimalNumber underlies the numeric fields and refuses signs, blanks and overflow.
 */
#include "KeyOptionValues.h"

#include <cctype>
#include <limits>

namespace dkformat {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Zero marks an unknown suffix. K, M and G are powers of 1024 and may be given in either case.
uint64_t multiplierOf(char suffix) {
    switch (std::toupper(static_cast<unsigned char>(suffix))) {
        case 'K': return uint64_t{1} << 10;
        case 'M': return uint64_t{1} << 20;
        case 'G': return uint64_t{1} << 30;
        default: return 0;
    }
}

}  // namespace

std::optional<uint64_t> DecimalNumber(std::string_view text, uint64_t max) {
    if (text.empty()) return std::nullopt;
    uint64_t value = 0;
    for (const char c : text) {
        if (!isDigit(c)) return std::nullopt;
        const auto digit = static_cast<uint64_t>(c - '0');
        // Refuses a digit before value * 10 + digit could pass max. For max 255, value 25 and
        // digit 6, (255 - 6) / 10 is 24, so 256 is refused.
        if (value > (max - digit) / 10) return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

// Succeeds only on exactly count fields, which means count - 1 slashes. With count 3, "1/2" fails
// because its last field is missing, and "1/2/3/4" fails because a slash is left in the last
// field. Empty fields pass here.
bool SplitFields(std::string_view text, size_t count, std::string_view* fields) {
    for (size_t i = 0; i < count; ++i) {
        const size_t slash = text.find('/');
        const bool last = i + 1 == count;
        if (last != (slash == std::string_view::npos)) return false;
        fields[i] = text.substr(0, slash);
        if (!last) text.remove_prefix(slash + 1);
    }
    return true;
}

std::string ParseSize(std::string_view text, uint32_t& sectors) {
    const std::string bad = "size " + Quoted(text) + ": ";
    constexpr uint64_t kMaxSectors = std::numeric_limits<uint32_t>::max();
    std::string_view digits = text;
    const char last = text.empty() ? '\0' : text.back();
    uint64_t unit = 1;  // bytes per counted thing
    if (last == 's' || last == 'S') {
        unit = kSectorBytes;
        digits.remove_suffix(1);
    } else if (!text.empty() && !isDigit(last)) {
        unit = multiplierOf(last);
        if (unit == 0) return bad + "the unit must be K, M, G (bytes) or s (sectors)";
        digits.remove_suffix(1);
    }
    // The limit keeps the byte count within the largest 32-bit sector count. With G the limit is
    // 2047, since 2048G would be 2^32 sectors.
    const auto count = DecimalNumber(digits, kMaxSectors * kSectorBytes / unit);
    if (!count) {
        return bad + "expected a number of bytes, with K, M or G, or of sectors with s, up to " +
               std::to_string(kMaxSectors) + " sectors";
    }
    const uint64_t bytes = *count * unit;
    // "100" is 100 bytes, which is not a whole sector, so it fails here; "1K" gives 1024 bytes, or
    // 2 sectors.
    if (bytes % kSectorBytes != 0) {
        return bad + std::to_string(bytes) + " bytes is not a whole number of " +
               std::to_string(kSectorBytes) + "-byte sectors";
    }
    // Zero passes the whole-sector test, so it is caught separately.
    if (bytes == 0) return bad + "a key holds at least one sector";
    sectors = static_cast<uint32_t>(bytes / kSectorBytes);
    return {};
}

std::string ParseKeyGeometry(std::string_view text, machine::sim::KeyGeometry& geometry) {
    std::string_view f[3];
    // Each field is parsed only if the one before it succeeded, so s holds a value only when all
    // three did. Zeros are accepted.
    const auto c = SplitFields(text, 3, f) ? DecimalNumber(f[0], 65535) : std::nullopt;
    const auto h = c ? DecimalNumber(f[1], 255) : std::nullopt;
    const auto s = h ? DecimalNumber(f[2], 255) : std::nullopt;
    if (!s) {
        return "geometry " + Quoted(text) +
               ": expected C/H/S with cylinders 0-65535, heads and sectors per track 0-255";
    }
    geometry.cylinders = static_cast<uint16_t>(*c);
    geometry.heads = static_cast<uint8_t>(*h);
    geometry.sectorsPerTrack = static_cast<uint8_t>(*s);
    return {};
}

std::string CheckFirmware(std::string_view text) {
    // The accepted shape is one digit, a dot, two digits and an optional letter: "4.30" and
    // "4.30A" pass, while "4.3" fails.
    const bool shape = (text.size() == 4 || text.size() == 5) && isDigit(text[0]) &&
                       text[1] == '.' && isDigit(text[2]) && isDigit(text[3]) &&
                       (text.size() == 4 || std::isalpha(static_cast<unsigned char>(text[4])));
    if (shape) return {};
    return "firmware " + Quoted(text) + ": expected X.YY, optionally with a letter (4.30, 4.30A)";
}

std::string CheckSerial(std::string_view text) {
    bool printable = !text.empty() && text.size() <= 16;
    // Only bytes from 0x21 to 0x7E count, which excludes blanks, control characters and bytes
    // above 0x7E.
    for (const char c : text) printable = printable && c > ' ' && c < 0x7F;
    if (printable) return {};
    return "serial " + Quoted(text) + ": expected 1 to 16 printable ASCII characters, no blanks";
}

std::string ParseDeviceFlags(std::string_view text, uint32_t& flags) {
    // The values 1, 5, 9 and 13 have bit 0 without bit 1 and are refused, while 3 is accepted.
    const auto value = DecimalNumber(text, 15);
    // Bit 0 comes only with bit 1 (state 1 of the key's device status reports both).
    if (!value || (*value & 3u) == 1) {
        return "device flags " + Quoted(text) + ": 0 to 15, bit 0 only together with bit 1";
    }
    flags = static_cast<uint32_t>(*value);
    return {};
}

}  // namespace dkformat
