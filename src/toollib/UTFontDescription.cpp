/*
 * Holds a UTLogFont, either the built-in default or one taken from a
 * "face,height,bold,underline,italic" text split by UTSplitParts. Parse always resets to the
 * default first, so a rejected text keeps nothing from an earlier one.
 */
#include "toollib/UTFontDescription.h"

#include <cstring>
#include <string>

#include "toollib/UTValue.h"

namespace toollib {
namespace {

// 31 bytes leave the last byte of the 32-byte faceName for the terminating NUL.
constexpr size_t kMaxFace = 31;

// At most max bytes of a UTF-8 text, never ending inside a character.
size_t utf8Cut(std::string_view s, size_t max) {
    if (s.size() <= max) return s.size();
    // Backs up to the first byte of a multi-byte character that would cross the limit, so that
    // character is dropped whole.
    size_t n = max;
    while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
    return n;
}

}  // namespace

UTLogFont CUTFontDescription::DefaultFont() {
    UTLogFont f{};
    f.height = -11;
    f.weight = 400;
    f.outPrecision = 1;
    f.clipPrecision = 2;
    f.quality = 1;
    f.pitchAndFamily = 0x31;
    std::strcpy(f.faceName, "MS Sans Serif");
    return f;
}

CUTFontDescription::CUTFontDescription() : font_(DefaultFont()) {}

bool CUTFontDescription::Parse(std::string_view text) {
    font_ = DefaultFont();
    const auto parts = UTSplitParts(text, 5);
    for (const auto& p : parts) {
        if (p.empty()) return false;
    }
    const size_t n = utf8Cut(parts[0], kMaxFace);
    // The whole buffer is zeroed before copying at most 31 bytes, so the face is always
    // NUL-terminated.
    std::memset(font_.faceName, 0, sizeof font_.faceName);
    std::memcpy(font_.faceName, parts[0].data(), n);
    font_.height = UTParseInt(parts[1]);
    // Only the exact text "1" turns a flag on; "2" or "true" reads as off.
    font_.weight = parts[2] == "1" ? 700 : 400;
    font_.underline = parts[3] == "1" ? 1 : 0;
    font_.italic = parts[4] == "1" ? 1 : 0;
    return true;
}

void CUTFontDescription::CopyTo(UTLogFont& out) const {
    out = font_;
}

}  // namespace toollib
