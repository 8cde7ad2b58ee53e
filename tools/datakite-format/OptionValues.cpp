/*
 * Parses datakite-format's own option values. Each one is built on the shared helpers
 * DecimalNumber, SplitFields and Quoted, and each gives back an error text that quotes the value
 * as it was given.
 */
#include "OptionValues.h"

#include <charconv>

#include "bootutility/job/LabelRules.h"
#include "toollib/LangString.h"

#include <cctype>
#include <limits>
#include <optional>
#include <utility>

namespace dkformat {

std::string ParseCustomGeometry(std::string_view text, CustomGeometry& geometry) {
    std::string_view f[2];
    // The checks are chained, so a failed split or a bad head count leaves s empty, and the single
    // test below covers every failure.
    const auto h = SplitFields(text, 2, f) ? DecimalNumber(f[0], 255) : std::nullopt;
    const auto s = h ? DecimalNumber(f[1], 63) : std::nullopt;
    // DecimalNumber allows zero, so zero is refused here. For example, "255/63" is accepted, while
    // "16/0" and "16/64" are refused.
    if (!s || *h == 0 || *s == 0) {
        return "custom geometry " + Quoted(text) +
               ": expected H/S with heads 1-255 and sectors per track 1-63";
    }
    geometry.heads = static_cast<uint8_t>(*h);
    geometry.sectorsPerTrack = static_cast<uint16_t>(*s);
    return {};
}

std::string CheckLabel(std::string_view text) {
    using bootutility::job::LabelVerdict;
    // InvalidCharacter drops out of the switch to the refusal text that is loaded below.
    switch (bootutility::job::CheckLabel(text)) {
        case LabelVerdict::Valid: return {};
        case LabelVerdict::TooLong: return "label " + Quoted(text) + ": at most 11 characters";
        case LabelVerdict::OutsideCodePage:
            return "label " + Quoted(text) + ": the character " +
                   Quoted(bootutility::job::FirstOutsideCodePage(text)) +
                   " cannot stand in a label: the key's labels use code page 850, which does "
                   "not hold it";
        case LabelVerdict::InvalidCharacter: break;
    }
    // The window's own message about the characters a label cannot hold.
    std::string refusal;
    toollib::LoadLangString(refusal, bootutility::job::kLabelErrorText, kTextLanguage);
    return "label " + Quoted(text) + ": " + refusal;
}

std::string ParseTimeScale(std::string_view text, double& scale) {
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must parse, so "0.5x" is refused. The negated range test also refuses NaN.
    if (ec != std::errc() || end != text.data() + text.size() || !(value >= 0.001 && value <= 1)) {
        return "time scale " + Quoted(text) + ": a number from 0.001 to 1";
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
    // A lower-case copy, so "XP" and "Nt4" match their table names.
    std::string lower(text);
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const auto& [name, value] : kNames) {
        if (lower == name) {
            family = value;
            return {};
        }
    }
    return "family " + Quoted(text) + ": expected 98, 98se, me, nt4, 2000sp2, 2000 or xp";
}

}  // namespace dkformat
