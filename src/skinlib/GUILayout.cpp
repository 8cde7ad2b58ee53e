/*
 * Computes where a skinned window goes under the anchored and beside layouts, working in 64-bit
 * and clamping each coordinate back through GUIRect::Clamp at the end.
 */
#include "skinlib/GUILayout.h"

#include "skinlib/GUILayoutFlags.h"

namespace skinlib {
namespace {

// Geometry from a hand-edited description may be absurd; it must not overflow.
int clampInt(int64_t v) {
    return GUIRect::Clamp(v);
}

int64_t half64(int64_t n) {
    // Rounds up for positive n and truncates toward zero otherwise: 5 gives 3, -5 gives -2.
    return (n + 1) / 2;
}

GUIRect offset(const GUIRect& r, int64_t dx, int64_t dy) {
    return {clampInt(r.left + dx), clampInt(r.top + dy), clampInt(r.right + dx),
            clampInt(r.bottom + dy)};
}

}  // namespace

int LayoutHalf(int n) {
    return clampInt(half64(n));
}

GUIRect LayoutAnchored(const GUIRect& window, const GUIRect& reference, uint32_t flags,
                       const GUIMargins& m) {
    int64_t left = window.left, top = window.top, right = window.right, bottom = window.bottom;
    // Example: window {10,20,110,70}, reference 400 wide, left margin 5, right margin 8. L alone
    // gives 5..105; R alone gives 292..392, keeping width 100; L and R together stretch the window
    // to 5..392.
    if (flags & kAnchorLeft) {
        right = m.left + (right - left);
        left = m.left;
    }
    if (flags & kAnchorTop) {
        bottom = m.top + (bottom - top);
        top = m.top;
    }
    if (flags & kAnchorRight) {
        // The edge is measured from the reference's own left, so only its width matters.
        const int64_t edge = int64_t(reference.right) - m.right - reference.left;
        if (!(flags & kAnchorLeft)) left += edge - right;
        right = edge;
    }
    if (flags & kAnchorBottom) {
        const int64_t edge = int64_t(reference.bottom) - m.bottom - reference.top;
        if (!(flags & kAnchorTop)) top += edge - bottom;
        bottom = edge;
    }
    return {clampInt(left), clampInt(top), clampInt(right), clampInt(bottom)};
}

GUIRect LayoutBeside(const GUIRect& w, const GUIRect& f, uint32_t flags, const GUIMargins& m) {
    const int64_t vertical =
        (flags & kAlignTop)      ? int64_t(f.top) - w.top
        : (flags & kAlignBottom) ? int64_t(f.bottom) - w.bottom
                                 : f.top + half64(int64_t(f.bottom) - f.top) -
                                       half64(int64_t(w.bottom) - w.top) - w.top;
    const int64_t horizontal =
        (flags & kAlignLeft)    ? int64_t(f.left) - w.left
        : (flags & kAlignRight) ? int64_t(f.right) - w.right
                                : f.left + half64(int64_t(f.right) - f.left) -
                                      half64(int64_t(w.right) - w.left) - w.left;
    if (flags & kSideLeft) return offset(w, int64_t(f.left) - m.right - w.right, vertical);
    if (flags & kSideRight) return offset(w, int64_t(m.left) + f.right - w.left, vertical);
    if (flags & kSideTop) return offset(w, horizontal, int64_t(f.top) - m.bottom - w.bottom);
    if (flags & kSideBottom) return offset(w, horizontal, int64_t(m.top) + f.bottom - w.top);
    return w;
}

}  // namespace skinlib
