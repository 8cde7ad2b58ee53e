/*
 * Checks a UTF-8 volume label against code page 850 and the FAT label rules. Encode converts the
 * whole text and refuses control characters and the listed characters. When that fails, CheckLabel
 * walks the text one character at a time through FirstOutsideCodePage to tell a character the code
 * page lacks from an invalid one. VolumeLabel trims blanks, and LabelBytes encodes the trimmed
 * label for the format request.
 */
#include "bootutility/job/LabelRules.h"

#include <optional>

#include "machine/CodePage850.h"

namespace bootutility::job {

namespace {

// Code page 850 keeps ASCII as it is, so its bytes below 0x80 are the characters themselves.
bool IsInvalid(uint8_t byte) {
    // Control bytes and DEL are refused outright; bytes from 0x80 up are code page 850 symbols and
    // always pass.
    if (byte < 0x20 || byte == 0x7F) return true;
    return byte < 0x80 &&
           kInvalidLabelCharacters.find(static_cast<char>(byte)) != std::string_view::npos;
}

// The length of the well-formed UTF-8 character at the start of text; 0 when it is malformed.
size_t CharacterLength(std::string_view text) {
    const auto lead = static_cast<uint8_t>(text[0]);
    // Lead byte to length: 0x80 to 0xC1 are continuation bytes or overlong two-byte leads, and
    // 0xF5 up lie past U+10FFFF; "é" (C3 A9) gives 2.
    const size_t length = lead < 0x80 ? 1 : lead < 0xC2 ? 0 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3
                                                                       : lead < 0xF5 ? 4 : 0;
    if (length == 0 || length > text.size()) return 0;
    for (size_t i = 1; i < length; ++i) {
        if ((static_cast<uint8_t>(text[i]) & 0xC0) != 0x80) return 0;
    }
    // Overlong forms and surrogates are no characters.
    const auto second = length > 1 ? static_cast<uint8_t>(text[1]) : 0;
    // E0 below A0 and F0 below 90 are overlong forms, ED from A0 encodes a surrogate, and F4 from
    // 90 goes past U+10FFFF.
    if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second >= 0xA0) ||
        (lead == 0xF0 && second < 0x90) || (lead == 0xF4 && second >= 0x90))
        return 0;
    return length;
}

// The label's bytes when every character may stand in a label.
std::optional<std::string> Encode(std::string_view utf8) {
    std::string bytes;
    if (!machine::cp850::fromUtf8(utf8, bytes)) return std::nullopt;
    for (char byte : bytes) {
        if (IsInvalid(static_cast<uint8_t>(byte))) return std::nullopt;
    }
    return bytes;
}

}  // namespace

std::string FirstOutsideCodePage(std::string_view utf8) {
    std::string ignored;
    while (!utf8.empty()) {
        const size_t length = CharacterLength(utf8);
        if (length == 0) return {};
        const std::string_view character = utf8.substr(0, length);
        // Each character is converted alone, so the first one the code page lacks is returned even
        // when later ones would also fail.
        if (!machine::cp850::fromUtf8(character, ignored)) return std::string(character);
        utf8.remove_prefix(length);
    }
    return {};
}

LabelVerdict CheckLabel(std::string_view utf8) {
    const auto bytes = Encode(utf8);
    if (!bytes) {
        // An empty result means every character converts, or the UTF-8 breaks first, so the
        // failure is called an invalid character.
        return FirstOutsideCodePage(utf8).empty() ? LabelVerdict::InvalidCharacter
                                                  : LabelVerdict::OutsideCodePage;
    }
    // The limit counts encoded bytes, and code page 850 uses one byte per character.
    return bytes->size() > kLabelLimit ? LabelVerdict::TooLong : LabelVerdict::Valid;
}

bool IsLabelAccepted(std::string_view utf8) {
    const LabelVerdict verdict = CheckLabel(utf8);
    return verdict == LabelVerdict::Valid || verdict == LabelVerdict::TooLong;
}

std::string VolumeLabel(std::string_view utf8) {
    const size_t first = utf8.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    return std::string(utf8.substr(first, utf8.find_last_not_of(' ') - first + 1));
}

std::string LabelBytes(std::string_view utf8) {
    const auto bytes = Encode(VolumeLabel(utf8));
    return bytes && bytes->size() <= kLabelLimit ? *bytes : std::string();
}

}  // namespace bootutility::job
