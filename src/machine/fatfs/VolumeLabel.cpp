/*
 * Converts labels between UTF-8 and the 11 stored code page 850 bytes. encodeLabel converts, trims
 * trailing blanks, upper-cases, and only then checks each byte, so a letter still lower case after
 * toUpper has no upper-case form. decodeLabel undoes the 0x05 substitution, trims the padding and
 * converts back.
 */
#include "machine/fatfs/VolumeLabel.h"

#include <algorithm>

#include "machine/CodePage850.h"

namespace machine::fat {

namespace {

// b is already upper-cased.
bool allowedInLabel(uint8_t b) {
    // The b < 0x20 test also refuses 0x05.
    if (b < 0x20 || b == 0x7F || cp850::isLower(b)) return false;
    return std::string_view("\"*+,./:;<=>?[\\]|").find(static_cast<char>(b)) ==
           std::string_view::npos;
}

}  // namespace

FatResult encodeLabel(std::string_view utf8, DirName& out, bool& none) {
    std::string bytes;
    if (!cp850::fromUtf8(utf8, bytes)) return FatResult::InvalidLabel;
    // For an all-blank string find_last_not_of gives npos, and npos + 1 wraps to 0, so everything
    // is erased and the label counts as none.
    bytes.erase(bytes.find_last_not_of(' ') + 1);
    for (char& c : bytes) c = static_cast<char>(cp850::toUpper(static_cast<uint8_t>(c)));
    const auto allowed = [](char c) { return allowedInLabel(static_cast<uint8_t>(c)); };
    if (!std::all_of(bytes.begin(), bytes.end(), allowed)) return FatResult::InvalidLabel;
    if (!bytes.empty() && (bytes[0] == ' ' || static_cast<uint8_t>(bytes[0]) == 0xE5))
        return FatResult::InvalidLabel;
    // The length is checked after conversion, so it counts code page bytes: "É" is two UTF-8 bytes
    // but takes one byte here.
    if (bytes.size() > out.size()) return FatResult::LabelTooLong;
    out.fill(' ');
    std::copy(bytes.begin(), bytes.end(), out.begin());
    none = bytes.empty();
    return FatResult::Ok;
}

std::string decodeLabel(const uint8_t* raw) {
    std::string bytes(reinterpret_cast<const char*>(raw), 11);
    // A stored first byte of 0x05 stands for 0xE5.
    if (raw[0] == 0x05) bytes[0] = static_cast<char>(0xE5);
    bytes.erase(bytes.find_last_not_of(' ') + 1);
    return cp850::toUtf8(bytes);
}

}  // namespace machine::fat
