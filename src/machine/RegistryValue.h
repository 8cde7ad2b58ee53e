#pragma once
// A registry value as type and bytes, with the encodings the classic calls use: text with its
// terminating zero, a DWORD as four little-endian bytes, a multi-string as zero-separated texts
// ending in two zeros.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "machine/Registry.h"

namespace machine {

struct RegistryValue {
    uint32_t type = kRegNone;
    std::vector<uint8_t> data;

    static RegistryValue text(std::string_view value);
    static RegistryValue dword(uint32_t value);
    static RegistryValue multiText(const std::vector<std::string>& values);
    static RegistryValue binary(std::vector<uint8_t> bytes);

    // The text of a REG_SZ or REG_EXPAND_SZ value, up to its first zero; none for other types.
    std::optional<std::string> asText() const;
    // The number of a four-byte REG_DWORD value; none otherwise.
    std::optional<uint32_t> asDword() const;

    bool operator==(const RegistryValue&) const = default;
};

}  // namespace machine
