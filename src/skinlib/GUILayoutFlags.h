#pragma once
// The layout modes and the bits of a window's layout-flag word, and how the UI description's
// AnchorFlags and AlignFlags texts turn into them.
#include <cstdint>
#include <string_view>

namespace skinlib {

constexpr int kLayoutAbsolute = 1;  // stored rectangle
constexpr int kLayoutAnchored = 2;  // margins to the parent (or a reference control's size)
constexpr int kLayoutBeside = 3;    // beside a reference control

// Anchored: which margins hold.
constexpr uint32_t kAnchorLeft = 0x1;
constexpr uint32_t kAnchorRight = 0x2;
constexpr uint32_t kAnchorTop = 0x4;
constexpr uint32_t kAnchorBottom = 0x8;
// Beside: the side of the reference the window goes to.
constexpr uint32_t kSideLeft = 0x10;
constexpr uint32_t kSideRight = 0x20;
constexpr uint32_t kSideTop = 0x40;
constexpr uint32_t kSideBottom = 0x80;
// Beside: alignment along the reference (M and C, like any other letter, mean centred).
constexpr uint32_t kAlignTop = 0x1000;
constexpr uint32_t kAlignMiddle = 0x2000;
constexpr uint32_t kAlignBottom = 0x4000;
constexpr uint32_t kAlignLeft = 0x8000;
constexpr uint32_t kAlignCentre = 0x10000;
constexpr uint32_t kAlignRight = 0x20000;

// The bits text adds to a flag word in layout mode. Anchored: every one of L, R, T, B found
// anywhere in the text. Beside: the side letter at position 0 and the alignment letter at
// position 2. Other modes: none. Letters compare without regard to case.
uint32_t ParseLayoutFlags(int mode, std::string_view text);

}  // namespace skinlib
