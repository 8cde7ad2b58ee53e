/*
 * Converts a mask bitmap into a window region by scanning each row for runs of non-transparent
 * pixels.
 */
#include "skinlib/GUIMaskRegion.h"

namespace skinlib {

GUIRegion RegionFromMask(int width, int height, const std::function<uint32_t(int, int)>& pixel) {
    GUIRegion region;
    for (int y = 0; y < height; ++y) {
        const uint32_t transparent = pixel(0, 0);
        int x = 0;
        while (x < width) {
            while (x < width && pixel(x, y) == transparent) ++x;
            const int start = x;
            while (x < width && pixel(x, y) != transparent) ++x;
            // A row coloured T X X T X gives {1,y,3,y+1} and {4,y,5,y+1}.
            if (x > start) region.push_back({start, y, x, y + 1});
        }
    }
    return region;
}

}  // namespace skinlib
