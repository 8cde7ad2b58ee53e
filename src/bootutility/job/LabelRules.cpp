#include "bootutility/job/LabelRules.h"

#include <optional>

#include "machine/CodePage850.h"

namespace bootutility::job {

namespace {

// Code page 850 keeps ASCII as it is, so its bytes below 0x80 are the characters themselves.
bool IsInvalid(uint8_t byte) {
    if (byte < 0x20 || byte == 0x7F) return true;
    return byte < 0x80 &&
           kInvalidLabelCharacters.find(static_cast<char>(byte)) != std::string_view::npos;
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

LabelVerdict CheckLabel(std::string_view utf8) {
    const auto bytes = Encode(utf8);
    if (!bytes) return LabelVerdict::InvalidCharacter;
    return bytes->size() > kLabelLimit ? LabelVerdict::TooLong : LabelVerdict::Valid;
}

bool IsLabelAccepted(std::string_view utf8) {
    return CheckLabel(utf8) != LabelVerdict::InvalidCharacter;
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
