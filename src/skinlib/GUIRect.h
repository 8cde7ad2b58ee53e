#pragma once
// Rectangles and regions of the skin's layout arithmetic: left, top, right, bottom in pixels,
// right and bottom exclusive, as the platform's rectangles are.
#include <cstdint>
#include <limits>
#include <vector>

namespace skinlib {

struct GUIRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    // Computed wide and clamped: a rectangle from a hand-edited description may span more than
    // an int holds.
    int Width() const { return Clamp(int64_t(right) - left); }
    int Height() const { return Clamp(int64_t(bottom) - top); }
    bool operator==(const GUIRect&) const = default;

    static int Clamp(int64_t v) {
        if (v > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
        if (v < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
        return int(v);
    }
};

// A window shape: the union of its rectangles (empty: no shape, the whole window).
using GUIRegion = std::vector<GUIRect>;

// Margins and gaps of the anchored and beside-a-reference layouts.
struct GUIMargins {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

}  // namespace skinlib
