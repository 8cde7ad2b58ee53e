#pragma once
// Code page 850, in which DOS and the FAT volume keep labels: which characters it holds and
// their bytes. Bytes 0x00-0x7F are ASCII.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace bootutility::job::cp850 {

// The byte of a Unicode code point; none when the code page cannot hold it.
std::optional<uint8_t> ByteOf(char32_t codePoint);

// The code points of a UTF-8 text; none for malformed UTF-8 (bad or overlong sequences,
// surrogates, values beyond U+10FFFF).
std::optional<std::u32string> DecodeUtf8(std::string_view utf8);

}  // namespace bootutility::job::cp850
