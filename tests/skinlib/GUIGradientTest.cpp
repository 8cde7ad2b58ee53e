// The gradient's bands: their width, their colours and what they cover.
#include <gtest/gtest.h>

#include "skinlib/GUIGradient.h"

using namespace skinlib;

namespace {

constexpr GUIColour kRed = toollib::UTMakeRGB(255, 0, 0);
constexpr GUIColour kBlue = toollib::UTMakeRGB(0, 0, 255);

TEST(GUIGradientTest, BandWidthsAndCoverage) {
    struct Case {
        int width;
        int band;
        int uncovered;  // columns at the left that no band reaches
    };
    for (const Case c : {Case{600, 2, 0}, Case{100, 1, 0}, Case{1, 1, 0}, Case{1000, 3, 1},
                         Case{601, 2, 1}, Case{509, 1, 0}, Case{510, 2, 0}}) {
        const auto bands = HorizontalGradientBands(c.width, kRed, kBlue);
        ASSERT_FALSE(bands.empty()) << c.width;
        std::vector<int> painted(size_t(c.width) + 2, 0);
        for (const auto& b : bands) {
            EXPECT_EQ(b.size, c.band) << c.width;
            for (int x = b.from; x < b.from + b.size; ++x) {
                if (x >= 0 && x < c.width) ++painted[size_t(x)];
            }
        }
        EXPECT_EQ(bands.front().from, c.width - c.band) << "the first band is at the right edge";
        EXPECT_LT(bands.back().from, c.band) << "the last one starts within a band of the left";
        int uncovered = 0;
        for (int x = 0; x < c.width; ++x) uncovered += painted[size_t(x)] == 0;
        EXPECT_EQ(uncovered, c.uncovered) << c.width;
    }
    EXPECT_TRUE(HorizontalGradientBands(0, kRed, kBlue).empty());
    EXPECT_TRUE(HorizontalGradientBands(-5, kRed, kBlue).empty());
}

TEST(GUIGradientTest, ColoursRunFromTheRightColourToTheLeftOne) {
    const auto bands = HorizontalGradientBands(100, kRed, kBlue);
    ASSERT_EQ(bands.size(), 100u);
    // k-th band from the right: b + (a - b) * k / 100, truncated.
    EXPECT_EQ(bands[0].colour, toollib::UTMakeRGB(2, 0, 253));    // 255 * 1 / 100 = 2
    EXPECT_EQ(bands[49].colour, toollib::UTMakeRGB(127, 0, 128));  // 255 * 50 / 100 = 127
    EXPECT_EQ(bands[99].colour, kRed);                              // the whole way: a
    // A channel that falls from left to right truncates towards b.
    const auto falling = HorizontalGradientBands(3, toollib::UTMakeRGB(0, 10, 0),
                                                 toollib::UTMakeRGB(0, 0, 0));
    ASSERT_EQ(falling.size(), 3u);
    EXPECT_EQ(GUIGreen(falling[0].colour), 3);  // 10 * 1 / 3
    EXPECT_EQ(GUIGreen(falling[2].colour), 10);
}

TEST(GUIGradientTest, TheVerticalFormStopsAtTheTop) {
    const auto bands = VerticalGradientBands(601, kRed, kBlue);
    ASSERT_FALSE(bands.empty());
    EXPECT_EQ(bands.front().from, 599);
    EXPECT_EQ(bands.back().from, -1);  // the band that reaches past the top is the last
    EXPECT_EQ(VerticalGradientBands(100, kRed, kBlue).back().from, 0);
}

}  // namespace
