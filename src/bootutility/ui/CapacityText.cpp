/*
 * Turns a byte count into the capacity field's short text, or loads the language string for an
 * unknown size when no count is given.
 */
#include "bootutility/ui/CapacityText.h"

#include "toollib/LangString.h"

namespace bootutility::ui {

namespace {
constexpr int kUnknownSizeString = 69;
}

std::string FormatByteSize(uint64_t bytes) {
    if (bytes < 1024) return std::to_string(bytes) + " bytes";
    static const char* const kUnits[] = {"KB", "MB", "GB", "TB", "PB", "EB"};
    // Fixed point: the value in the unit, times 100, truncated. Wide enough for exabytes.
    unsigned __int128 divisor = 1024;
    size_t unit = 0;
    // Moves up a unit while the value would reach 1000: 1,024,000 bytes is 1000 KB, so it becomes
    // MB with 97 hundredths, "0.97 MB". EB is the last unit.
    while (unit + 1 < std::size(kUnits) && bytes / divisor >= 1000) {
        divisor *= 1024;
        ++unit;
    }
    const auto hundredths = uint64_t((unsigned __int128)bytes * 100 / divisor);
    const uint64_t whole = hundredths / 100;
    std::string text;
    // The digits after the point keep three significant digits: 1536 bytes gives 150 hundredths,
    // "1.50 KB".
    if (whole < 10) {
        text = std::to_string(whole) + "." + std::to_string(hundredths / 10 % 10) +
               std::to_string(hundredths % 10);
    } else if (whole < 100) {
        text = std::to_string(whole) + "." + std::to_string(hundredths / 10 % 10);
    } else {
        text = std::to_string(whole);
    }
    return text + " " + kUnits[unit];
}

std::string CapacityText(std::optional<uint64_t> totalBytes) {
    if (totalBytes) return FormatByteSize(*totalBytes);
    std::string text;
    toollib::LoadLangString(text, kUnknownSizeString);
    return text;
}

}  // namespace bootutility::ui
