#pragma once
// Code page 850, the OEM code page in which DOS and FAT volumes keep names and labels.
// Texts are UTF-8 everywhere else in the program; these convert at the volume's edge.
#include <cstdint>
#include <string>
#include <string_view>

namespace machine::cp850 {

// Each character of utf8 as its code page 850 byte. False (out untouched) for malformed UTF-8
// or a character the code page cannot hold; bytes 0x00-0x7F are ASCII.
bool fromUtf8(std::string_view utf8, std::string& out);

// The UTF-8 text of code page 850 bytes.
std::string toUtf8(std::string_view bytes);

// The upper-case form of a code page 850 byte, when the code page holds it (é → É, ı → I);
// bytes without one (ß, ÿ, µ, symbols) stay as they are.
uint8_t toUpper(uint8_t byte);

// A lower-case letter (a, é, ß, ª ...).
bool isLower(uint8_t byte);

}  // namespace machine::cp850
