#pragma once
// The skin's two-colour gradient, as bands of solid colour: computed here without a window,
// filled by the label (GUILabel.cpp).
#include <vector>

#include "skinlib/GUIColours.h"

namespace skinlib {

struct GUIGradientBand {
    int from;  // left (or top) edge
    int size;  // width (or height)
    GUIColour colour;
};

// Left colour a, right colour b over width w: bands w / 255 wide (1 when that is below 2), laid
// from the right edge leftwards, the last one starting below one band width from the left.
std::vector<GUIGradientBand> HorizontalGradientBands(int w, GUIColour a, GUIColour b);
// The same over height h, from the bottom up: a at the top, b at the bottom.
std::vector<GUIGradientBand> VerticalGradientBands(int h, GUIColour a, GUIColour b);

}  // namespace skinlib
