#pragma once
// A window shape from a mask bitmap: the colour of the top-left pixel is transparent, every
// other pixel belongs to the shape. The result is one rectangle per run of shape pixels in a row.
#include <cstdint>
#include <functional>

#include "skinlib/GUIRect.h"

namespace skinlib {

// pixel(x, y) gives the colour of a pixel of a width x height bitmap.
GUIRegion RegionFromMask(int width, int height, const std::function<uint32_t(int, int)>& pixel);

}  // namespace skinlib
