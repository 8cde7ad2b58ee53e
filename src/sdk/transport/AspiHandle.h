#pragma once
// On Windows Me a key is not opened as a file: its "path" is its ASPI address, two 2-digit
// decimal numbers at characters 0-1 (host adapter) and 3-4 (target), and the handle carries that
// address packed, adapter in the low 8 bits, target in the next 8, under a tag that no file
// handle of the machine has.
#include <cstdint>
#include <optional>
#include <string_view>

#include "machine/Handle.h"

namespace sdk {

struct AspiTarget {
    uint8_t adapter = 0;
    uint8_t target = 0;
};

// None unless characters 0-1 and 3-4 are decimal digits.
std::optional<AspiTarget> ParseAspiPath(std::string_view path);
machine::Handle PackAspiHandle(AspiTarget address);
// None for a handle that is no packed address.
std::optional<AspiTarget> UnpackAspiHandle(machine::Handle handle);

}  // namespace sdk
