#pragma once
// UTF-8 to UTF-16, as a USB string descriptor carries text. Bytes that are not valid UTF-8
// become U+FFFD.
#include <string>
#include <string_view>

namespace machine::sim {

std::u16string toUtf16(std::string_view text);

}  // namespace machine::sim
