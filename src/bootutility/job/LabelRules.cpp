#include "bootutility/job/LabelRules.h"

#include "bootutility/job/Cp850.h"

namespace bootutility::job {

namespace {

bool IsInvalid(char32_t c) {
    if (c < 0x20 || c == 0x7F) return true;
    return c < 0x80 && kInvalidLabelCharacters.find(static_cast<char>(c)) != std::string_view::npos;
}

// The label's bytes when every character may stand in a label.
std::optional<std::string> Encode(std::string_view utf8) {
    const auto text = cp850::DecodeUtf8(utf8);
    if (!text) return std::nullopt;
    std::string bytes;
    for (char32_t c : *text) {
        const auto byte = cp850::ByteOf(c);
        if (!byte || IsInvalid(c)) return std::nullopt;
        bytes.push_back(static_cast<char>(*byte));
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

std::string LabelBytes(std::string_view utf8) {
    const auto bytes = Encode(utf8);
    return bytes && bytes->size() <= kLabelLimit ? *bytes : std::string();
}

}  // namespace bootutility::job
