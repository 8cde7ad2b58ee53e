/*
 * Looks up string-table texts by id and language. The id picks a resource block of 16 entries (id
 * / 16 + 1), and each entry is a 16-bit little-endian length followed by that many UTF-16LE units.
 * LoadLangString steps past id % 16 entries, converts the one it lands on to UTF-8 and cuts it to
 * kMaxLangStringBytes. The current language is a process-wide atomic, so a value set on one thread
 * is seen by lookups on any other.
 */
#include "toollib/LangString.h"

#include <atomic>

#include "os/Resources.h"

namespace toollib {
namespace {

std::atomic<uint16_t> currentLanguage{0};

uint16_t read16(const uint8_t* p) {
    return uint16_t(p[0] | p[1] << 8);
}

void appendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | cp >> 6);
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | cp >> 12);
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | cp >> 18);
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

// UTF-16LE units to UTF-8; a lone surrogate becomes U+FFFD.
std::string toUtf8(const uint8_t* units, size_t count) {
    std::string out;
    for (size_t i = 0; i < count; ++i) {
        uint32_t cp = read16(units + 2 * i);
        // A high surrogate takes the next unit when that unit is a low one: D83D DE00 gives
        // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, and i skips the low unit.
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < count) {
            const uint32_t low = read16(units + 2 * (i + 1));
            if (low >= 0xDC00 && low <= 0xDFFF) {
                cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                ++i;
            }
        }
        // A surrogate still here had no partner, so it cannot be encoded and becomes U+FFFD.
        if (cp >= 0xD800 && cp <= 0xDFFF) cp = 0xFFFD;
        appendUtf8(out, cp);
    }
    return out;
}

void cutUtf8(std::string& s, size_t max) {
    if (s.size() <= max) return;
    // Backs over continuation bytes (10xxxxxx) so the character that crosses the limit is dropped
    // whole. With max 1023 and a 3-byte character starting at 1021, n stops at 1021 and 1021 bytes
    // remain.
    size_t n = max;
    while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
    s.resize(n);
}

}  // namespace

void SetCurrentLanguage(uint16_t language) {
    currentLanguage = language;
}

uint16_t GetCurrentLanguage() {
    return currentLanguage;
}

bool LoadLangString(std::string& text, int id) {
    return LoadLangString(text, id, currentLanguage);
}

bool LoadLangString(std::string& text, int id, uint16_t language) {
    // id 0 is answered before the language check, so it succeeds even with no current language.
    if (id == 0) {
        text.clear();
        return true;
    }
    if (language == 0 || id < 0 || id > 0xFFFF) return false;
    const auto block = os::findResource(kStringTableType, uint32_t(id / 16 + 1), language);
    // Step over the entries before ours; a short block (a damaged table) finds nothing.
    size_t at = 0;
    // For id 35 the block is 3 and three entries are skipped, each by its 2-byte length plus twice
    // that many bytes.
    for (int skip = id % 16; skip > 0; --skip) {
        if (at + 2 > block.size()) return false;
        at += 2 + 2 * size_t(read16(block.data() + at));
    }
    if (at + 2 > block.size()) return false;
    const size_t length = read16(block.data() + at);
    if (at + 2 + 2 * length > block.size()) return false;  // an empty entry is an empty text
    std::string value = toUtf8(block.data() + at + 2, length);
    cutUtf8(value, kMaxLangStringBytes);
    text = std::move(value);
    return true;
}

std::vector<uint16_t> StringTableLanguages(int id) {
    if (id < 0 || id > 0xFFFF) return {};
    // Uses the same block numbering as LoadLangString. Here id 0 is not special and asks for block
    // 1.
    return os::resourceLanguages(kStringTableType, uint32_t(id / 16 + 1));
}

}  // namespace toollib
