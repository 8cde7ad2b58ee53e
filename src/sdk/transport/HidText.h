#pragma once
// The text of a HID string: at most maxUnits UTF-16 code units, up to the first zero, as UTF-8.
// A unit that does not form a character (a lone surrogate) becomes '?', as the system's
// conversion to the ANSI code page substitutes its default character.
#include <cstddef>
#include <string>

namespace sdk {

std::string HidStringToText(const char16_t* units, size_t maxUnits);

}  // namespace sdk
