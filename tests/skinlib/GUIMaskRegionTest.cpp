/*
 * Checks that RegionFromMask turns each row's runs of pixels differing from the top-left colour
 * into one rectangle per run, that an empty mask gives no region, and pins the library's version
 * string.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "skinlib/GUIMaskRegion.h"
#include "skinlib/SkinLibVersion.h"

using namespace skinlib;

TEST(GUIMaskRegion, RunsOfNonTransparentPixelsPerRow) {
    // The top-left pixel's colour ('.') is transparent, every other colour belongs to the shape.
    const std::vector<std::string> rows = {
        "..##..",
        "#x##.#",
        "......",
        "######",
    };
    const GUIRegion region = RegionFromMask(6, 4, [&](int x, int y) { return uint32_t(rows[y][x]); });
    const GUIRegion expected = {
        {2, 0, 4, 1}, {0, 1, 4, 2}, {5, 1, 6, 2}, {0, 3, 6, 4},
    };
    EXPECT_EQ(region, expected);
    EXPECT_TRUE(RegionFromMask(0, 0, [](int, int) { return 0u; }).empty());
}

TEST(SkinLibVersion, IsOneZeroZeroFive) {
    EXPECT_STREQ(SKINLIBGetVersion(), "1.0.0.5");
}
