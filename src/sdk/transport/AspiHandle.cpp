/*
 * Converts a key's ASPI path text into a handle value and back. The handle keeps the adapter and
 * target in its low 16 bits under a fixed tag in the bits above. UnpackAspiHandle rejects any
 * value whose upper bits differ from that tag.
 */
#include "sdk/transport/AspiHandle.h"

namespace sdk {

namespace {

constexpr machine::Handle kTag = 0x41530000;  // "AS"
constexpr machine::Handle kTagMask = ~machine::Handle{0xFFFF};

// Reads the characters at at and at+1, so the caller must ensure both exist. Example: "07" gives
// 7.
bool twoDigits(std::string_view text, size_t at, uint8_t& out) {
    const char a = text[at];
    const char b = text[at + 1];
    if (a < '0' || a > '9' || b < '0' || b > '9') return false;
    out = static_cast<uint8_t>((a - '0') * 10 + (b - '0'));
    return true;
}

}  // namespace

std::optional<AspiTarget> ParseAspiPath(std::string_view path) {
    AspiTarget t;
    // The length check guarantees that characters 0 to 4 exist. Character 2 is never examined.
    if (path.size() < 5 || !twoDigits(path, 0, t.adapter) || !twoDigits(path, 3, t.target))
        return std::nullopt;
    return t;
}

machine::Handle PackAspiHandle(AspiTarget address) {
    // Example: adapter 2 and target 5 give kTag | 0x0502.
    return kTag | machine::Handle{address.target} << 8 | address.adapter;
}

std::optional<AspiTarget> UnpackAspiHandle(machine::Handle handle) {
    if ((handle & kTagMask) != kTag) return std::nullopt;
    return AspiTarget{static_cast<uint8_t>(handle & 0xFF), static_cast<uint8_t>(handle >> 8 & 0xFF)};
}

}  // namespace sdk
