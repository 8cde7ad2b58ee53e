#pragma once
// The arithmetic of the anchored and beside-a-reference layouts, on rectangles in the parent's
// client coordinates. No window is touched here.
#include <cstdint>

#include "skinlib/GUIRect.h"

namespace skinlib {

// (n + 1) / 2, truncated toward zero.
int LayoutHalf(int n);

// Anchored: window is placed inside reference (a client rectangle: only its size counts) by the
// anchor bits of flags. Only the anchors set move or stretch the window.
GUIRect LayoutAnchored(const GUIRect& window, const GUIRect& reference, uint32_t flags,
                       const GUIMargins& margins);

// Beside: window is moved to the side of reference named by the first side bit set (in the order
// left, right, top, bottom) and aligned along it; without a side bit it stays.
GUIRect LayoutBeside(const GUIRect& window, const GUIRect& reference, uint32_t flags,
                     const GUIMargins& margins);

}  // namespace skinlib
