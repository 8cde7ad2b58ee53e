#include "OptionValues.h"

#include <charconv>

#include "bootutility/job/LabelRules.h"
#include "skinlib/LangString.h"

#include <cctype>
#include <limits>
#include <optional>
#include <utility>

namespace dkformat {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A decimal number of at most `max`; none for anything else (signs, blanks, overflow).
std::optional<uint64_t> number(std::string_view text, uint64_t max) {
    if (text.empty()) return std::nullopt;
    uint64_t value = 0;
    for (const char c : text) {
        if (!isDigit(c)) return std::nullopt;
        const auto digit = static_cast<uint64_t>(c - '0');
        if (value > (max - digit) / 10) return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

std::string quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

// Splits "a/b/c" into exactly `count` fields.
bool splitFields(std::string_view text, size_t count, std::string_view* fields) {
    for (size_t i = 0; i < count; ++i) {
        const size_t slash = text.find('/');
        const bool last = i + 1 == count;
        if (last != (slash == std::string_view::npos)) return false;
        fields[i] = text.substr(0, slash);
        if (!last) text.remove_prefix(slash + 1);
    }
    return true;
}

uint64_t multiplierOf(char suffix) {
    switch (std::toupper(static_cast<unsigned char>(suffix))) {
        case 'K': return uint64_t{1} << 10;
        case 'M': return uint64_t{1} << 20;
        case 'G': return uint64_t{1} << 30;
        default: return 0;
    }
}

}  // namespace

std::string ParseSize(std::string_view text, uint32_t& sectors) {
    const std::string bad = "size " + quoted(text) + ": ";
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
    const auto count = number(digits, kMaxSectors * kSectorBytes / unit);
    if (!count) {
        return bad + "expected a number of bytes, with K, M or G, or of sectors with s, up to " +
               std::to_string(kMaxSectors) + " sectors";
    }
    const uint64_t bytes = *count * unit;
    if (bytes % kSectorBytes != 0) {
        return bad + std::to_string(bytes) + " bytes is not a whole number of " +
               std::to_string(kSectorBytes) + "-byte sectors";
    }
    if (bytes == 0) return bad + "a key holds at least one sector";
    sectors = static_cast<uint32_t>(bytes / kSectorBytes);
    return {};
}

std::string ParseKeyGeometry(std::string_view text, machine::sim::KeyGeometry& geometry) {
    std::string_view f[3];
    const auto c = splitFields(text, 3, f) ? number(f[0], 65535) : std::nullopt;
    const auto h = c ? number(f[1], 255) : std::nullopt;
    const auto s = h ? number(f[2], 255) : std::nullopt;
    if (!s) {
        return "geometry " + quoted(text) +
               ": expected C/H/S with cylinders 0-65535, heads and sectors per track 0-255";
    }
    geometry.cylinders = static_cast<uint16_t>(*c);
    geometry.heads = static_cast<uint8_t>(*h);
    geometry.sectorsPerTrack = static_cast<uint8_t>(*s);
    return {};
}

std::string ParseCustomGeometry(std::string_view text, CustomGeometry& geometry) {
    std::string_view f[2];
    const auto h = splitFields(text, 2, f) ? number(f[0], 255) : std::nullopt;
    const auto s = h ? number(f[1], 63) : std::nullopt;
    if (!s || *h == 0 || *s == 0) {
        return "custom geometry " + quoted(text) +
               ": expected H/S with heads 1-255 and sectors per track 1-63";
    }
    geometry.heads = static_cast<uint8_t>(*h);
    geometry.sectorsPerTrack = static_cast<uint16_t>(*s);
    return {};
}

std::string CheckFirmware(std::string_view text) {
    const bool shape = (text.size() == 4 || text.size() == 5) && isDigit(text[0]) &&
                       text[1] == '.' && isDigit(text[2]) && isDigit(text[3]) &&
                       (text.size() == 4 || std::isalpha(static_cast<unsigned char>(text[4])));
    if (shape) return {};
    return "firmware " + quoted(text) + ": expected X.YY, optionally with a letter (4.30, 4.30A)";
}

std::string CheckSerial(std::string_view text) {
    bool printable = !text.empty() && text.size() <= 16;
    for (const char c : text) printable = printable && c > ' ' && c < 0x7F;
    if (printable) return {};
    return "serial " + quoted(text) + ": expected 1 to 16 printable ASCII characters, no blanks";
}

std::string CheckLabel(std::string_view text) {
    using bootutility::job::LabelVerdict;
    switch (bootutility::job::CheckLabel(text)) {
        case LabelVerdict::Valid: return {};
        case LabelVerdict::TooLong: return "label " + quoted(text) + ": at most 11 characters";
        case LabelVerdict::InvalidCharacter: break;
    }
    // The window's own message about the characters a label cannot hold.
    std::string refusal;
    skinlib::LoadLangString(refusal, bootutility::job::kLabelErrorText, kTextLanguage);
    return "label " + quoted(text) + ": " + refusal;
}

std::string ParseDeviceFlags(std::string_view text, uint32_t& flags) {
    const auto value = number(text, 15);
    // Bit 0 comes only with bit 1 (state 1 of the key's device status reports both).
    if (!value || (*value & 3u) == 1) {
        return "device flags " + quoted(text) + ": 0 to 15, bit 0 only together with bit 1";
    }
    flags = static_cast<uint32_t>(*value);
    return {};
}

std::string ParseTimeScale(std::string_view text, double& scale) {
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || !(value >= 0.001 && value <= 1)) {
        return "time scale " + quoted(text) + ": a number from 0.001 to 1";
    }
    scale = value;
    return {};
}

std::string ParseFamily(std::string_view text, machine::sim::Family& family) {
    using machine::sim::Family;
    static const std::pair<std::string_view, Family> kNames[] = {
        {"98", Family::Win98},   {"98se", Family::Win98SE},        {"me", Family::WinMe},
        {"nt4", Family::NT4},    {"2000sp2", Family::Win2000Sp2}, {"2000", Family::Win2000Sp4},
        {"xp", Family::WinXP},
    };
    std::string lower(text);
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const auto& [name, value] : kNames) {
        if (lower == name) {
            family = value;
            return {};
        }
    }
    return "family " + quoted(text) + ": expected 98, 98se, me, nt4, 2000sp2, 2000 or xp";
}

}  // namespace dkformat
