/*
 * Splits a two-colour gradient into solid bands, laid from the far edge back towards the start.
 * Each band's colour moves from b towards a in proportion to how much length has been covered.
 */
#include "skinlib/GUIGradient.h"

#include <cstdint>

namespace skinlib {
namespace {

int bandSize(int length) {
    const int s = length / 255;
    // For example, a length of 600 gives 2, and 400 gives 1 because 400/255 is 1, which is below
    // 2.
    return s < 2 ? 1 : s;
}

// The colour k bands in from b's end: b moved towards a by k·s / length of the way.
GUIColour blend(GUIColour a, GUIColour b, int64_t covered, int length) {
    const auto channel = [&](int ca, int cb) {
        // The channel is computed in 64 bits. For red a=0, b=200, covered=300, length=600: 200 +
        // (-200)*300/600 = 100.
        return int(cb + int64_t(ca - cb) * covered / length);
    };
    return toollib::UTMakeRGB(uint8_t(channel(GUIRed(a), GUIRed(b))),
                              uint8_t(channel(GUIGreen(a), GUIGreen(b))),
                              uint8_t(channel(GUIBlue(a), GUIBlue(b))));
}

}  // namespace

std::vector<GUIGradientBand> HorizontalGradientBands(int w, GUIColour a, GUIColour b) {
    std::vector<GUIGradientBand> bands;
    const int s = bandSize(w);
    if (w <= 0 || w < s) return bands;
    for (int64_t k = 1;; ++k) {
        const int64_t x = w - k * s;
        bands.push_back({int(x), s, blend(a, b, k * s, w)});
        // For w=600 and s=2, k runs to 300: at x=2 the loop continues, and the band at x=0,
        // covering all 600, takes colour a.
        if (x < s) break;
    }
    return bands;
}

std::vector<GUIGradientBand> VerticalGradientBands(int h, GUIColour a, GUIColour b) {
    std::vector<GUIGradientBand> bands;
    const int s = bandSize(h);
    if (h <= 0 || h < s) return bands;
    for (int64_t k = 1;; ++k) {
        const int64_t y = h - k * s;
        bands.push_back({int(y), s, blend(a, b, k * s, h)});
        // Unlike the horizontal case, this stops only once a band reaches or passes the top. For
        // h=601 and s=2, the last band starts at y=-1.
        if (y <= 0) break;
    }
    return bands;
}

}  // namespace skinlib
