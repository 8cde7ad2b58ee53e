/*
 * Turns the layout flag texts into bits by matching single letters against fixed tables.
 */
#include "skinlib/GUILayoutFlags.h"

namespace skinlib {
namespace {

char upper(char c) {
    // Only ASCII letters change; other bytes pass through as they are.
    return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
}

struct Token {
    char letter;
    uint32_t bit;
};

constexpr Token kAnchorTokens[] = {
    {'L', kAnchorLeft}, {'R', kAnchorRight}, {'T', kAnchorTop}, {'B', kAnchorBottom}};
constexpr Token kSideTokens[] = {
    {'L', kSideLeft}, {'R', kSideRight}, {'T', kSideTop}, {'B', kSideBottom}};
constexpr Token kAlignTokens[] = {{'T', kAlignTop},  {'M', kAlignMiddle}, {'B', kAlignBottom},
                                  {'L', kAlignLeft}, {'C', kAlignCentre}, {'R', kAlignRight}};

template <size_t N>
uint32_t firstMatch(char c, const Token (&tokens)[N]) {
    for (const Token& t : tokens) {
        if (upper(c) == t.letter) return t.bit;
    }
    return 0;
}

}  // namespace

uint32_t ParseLayoutFlags(int mode, std::string_view text) {
    uint32_t flags = 0;
    if (mode == kLayoutAnchored) {
        // Each anchor bit is set once, however often its letter appears: "lbL" gives 0x1|0x8 =
        // 0x9.
        for (const Token& t : kAnchorTokens) {
            for (char c : text) {
                if (upper(c) == t.letter) {
                    flags |= t.bit;
                    break;
                }
            }
        }
    } else if (mode == kLayoutBeside && !text.empty()) {
        // Position 1 is never read: "R,T" gives kSideRight|kAlignTop = 0x1020, and a two-letter
        // text gives no alignment.
        flags |= firstMatch(text[0], kSideTokens);
        if (text.size() >= 3) flags |= firstMatch(text[2], kAlignTokens);
    }
    return flags;
}

}  // namespace skinlib
