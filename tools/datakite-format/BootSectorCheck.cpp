/*
 * Checks 512 bytes against the shape of a FAT boot sector, one field at a time in a fixed order.
 * It returns the first mismatch as a phrase that reads after "it", or an empty string when every
 * field fits.
 */
#include "BootSectorCheck.h"

#include <cstdio>

namespace dkformat {

namespace {

// Reads a little-endian field: bytes 00 02 at 0x0B read as 0x0200, which is 512.
uint16_t get16(std::span<const uint8_t, 512> s, size_t at) {
    return static_cast<uint16_t>(s[at] | s[at + 1] << 8);
}

std::string hex(unsigned value) {
    char text[8];
    std::snprintf(text, sizeof text, "%02X", value);
    return text;
}

bool isPowerOfTwo(unsigned n) { return n != 0 && (n & (n - 1)) == 0; }

}  // namespace

std::string CheckBootSector(std::span<const uint8_t, 512> s) {
    const bool shortJump = s[0] == 0xEB && s[2] == 0x90;
    if (!shortJump && s[0] != 0xE9) return "does not start with a jump instruction (EB xx 90 or E9)";
    if (s[510] != 0x55 || s[511] != 0xAA) return "does not end with the signature 55 AA";
    if (get16(s, 0x0B) != 512)
        return "gives " + std::to_string(get16(s, 0x0B)) + " bytes per sector, not 512";
    // A count of zero fails the power-of-two test, so only 1, 2, 4 and so on up to 128 pass.
    if (!isPowerOfTwo(s[0x0D]) || s[0x0D] > 128)
        return "gives " + std::to_string(s[0x0D]) + " sectors per cluster";
    if (get16(s, 0x0E) == 0) return "gives no reserved sector";
    if (s[0x10] != 1 && s[0x10] != 2) return "gives " + std::to_string(s[0x10]) + " FATs";
    // F0 and F8 to FF pass, while F1 to F7 and anything below F0 fail.
    if (s[0x15] != 0xF0 && s[0x15] < 0xF8) return "has media byte " + hex(s[0x15]);
    if (s[0x24] != 0x00 && s[0x24] != 0x80) return "has drive number " + hex(s[0x24]);
    if (s[0x25] != 0) return "has flags " + hex(s[0x25]) + " (a volume marked dirty)";
    if (s[0x26] != 0x29) return "has no extended boot signature 29";
    return {};
}

}  // namespace dkformat
