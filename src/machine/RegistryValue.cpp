/*
 * Builds registry values in the classic byte encodings and reads text and DWORD values back. The
 * builders append their own terminators, so MemoryRegistry's terminated finds them already present
 * and adds nothing.
 */
#include "machine/RegistryValue.h"

#include <algorithm>

namespace machine {

RegistryValue RegistryValue::text(std::string_view value) {
    // value is copied as is, so an embedded zero ends what asText later returns.
    RegistryValue v{kRegSz, std::vector<uint8_t>(value.begin(), value.end())};
    v.data.push_back(0);
    return v;
}

// Low byte first: 0x12345678 gives 78 56 34 12.
RegistryValue RegistryValue::dword(uint32_t value) {
    return {kRegDword,
            {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
             static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)}};
}

// For example, {"a", "b"} gives a\0b\0\0, and an empty list gives two zeros.
RegistryValue RegistryValue::multiText(const std::vector<std::string>& values) {
    RegistryValue v{kRegMultiSz, {}};
    for (const auto& s : values) {
        v.data.insert(v.data.end(), s.begin(), s.end());
        v.data.push_back(0);
    }
    v.data.push_back(0);
    if (values.empty()) v.data.push_back(0);  // an empty list is still two zeros
    return v;
}

RegistryValue RegistryValue::binary(std::vector<uint8_t> bytes) {
    return {kRegBinary, std::move(bytes)};
}

std::optional<std::string> RegistryValue::asText() const {
    if (type != kRegSz && type != kRegExpandSz) return std::nullopt;
    // Data without any zero yields all its bytes as text.
    const auto end = std::find(data.begin(), data.end(), uint8_t{0});
    return std::string(data.begin(), end);
}

std::optional<uint32_t> RegistryValue::asDword() const {
    // Any other length, such as three bytes, gives none even for the DWORD type.
    if (type != kRegDword || data.size() != 4) return std::nullopt;
    return static_cast<uint32_t>(data[0]) | static_cast<uint32_t>(data[1]) << 8 |
           static_cast<uint32_t>(data[2]) << 16 | static_cast<uint32_t>(data[3]) << 24;
}

}  // namespace machine
