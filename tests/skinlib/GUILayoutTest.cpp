// The layout arithmetic on plain rectangles, and the flag texts that select it.
#include <gtest/gtest.h>

#include "skinlib/GUILayout.h"
#include "skinlib/GUILayoutFlags.h"

using namespace skinlib;

TEST(GUILayoutFlags, ParsedByTheRulesOfTheMode) {
    const struct {
        int mode;
        const char* text;
        uint32_t flags;
    } cases[] = {
        {2, "R,L,T", 0x7},
        {2, "R,B", 0xA},
        {2, "r b", 0xA},
        {2, "BL", 0x9},
        {2, "L", 0x1},
        {2, "x,y", 0x0},
        {3, "b,l", 0x80 | 0x8000},
        {3, "B", 0x80},
        {3, "BL", 0x80},  // position 2 holds no letter
        {3, "L,C", 0x10 | 0x10000},
        {3, "R,T", 0x20 | 0x1000},
        {3, "T,M", 0x40 | 0x2000},
        {3, "B,R", 0x80 | 0x20000},
        {3, "X,B", 0x4000},
        {3, "", 0x0},
        {1, "R,L,T", 0x0},
        {0, "R,L,T", 0x0},
        {7, "B,L", 0x0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ParseLayoutFlags(c.mode, c.text), c.flags) << c.mode << " \"" << c.text << '"';
    }
}

TEST(GUILayout, HalfRoundsUpAndTruncatesTowardZero) {
    EXPECT_EQ(LayoutHalf(24), 12);
    EXPECT_EQ(LayoutHalf(13), 7);
    EXPECT_EQ(LayoutHalf(0), 0);
    EXPECT_EQ(LayoutHalf(-4), -1);  // (-3) / 2
    EXPECT_EQ(LayoutHalf(-1), 0);
}

TEST(GUILayout, TheWorkedExampleOfTheMainWindow) {
    const GUIRect client{0, 0, 264, 373};
    // Close: anchored right and bottom, 10 from each, somewhere in the template at first.
    const GUIRect close = LayoutAnchored({20, 30, 95, 54}, client, kAnchorRight | kAnchorBottom,
                                         {0, 0, 10, 10});
    EXPECT_EQ(close, (GUIRect{179, 339, 254, 363}));
    // Start: left of Close with a 10-pixel gap, centred on it.
    const GUIRect start =
        LayoutBeside({5, 5, 80, 29}, close, kSideLeft | kAlignCentre, {0, 0, 10, 0});
    EXPECT_EQ(start, (GUIRect{94, 339, 169, 363}));
}

TEST(GUILayout, Anchored) {
    const GUIRect parent{0, 0, 264, 373};
    const GUIRect w{50, 60, 150, 80};  // 100 x 20
    const GUIMargins m{10, 13, 10, 10};
    const struct {
        uint32_t flags;
        GUIRect expected;
    } cases[] = {
        {kAnchorLeft | kAnchorRight | kAnchorTop, {10, 13, 254, 33}},  // spans, keeps its height
        {kAnchorLeft, {10, 60, 110, 80}},                               // moves, keeps its width
        {kAnchorRight, {154, 60, 254, 80}},                             // keeps its width
        {kAnchorTop | kAnchorBottom, {50, 13, 150, 363}},
        {kAnchorBottom, {50, 343, 150, 363}},
        {0, w},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LayoutAnchored(w, parent, c.flags, m), c.expected) << std::hex << c.flags;
    }
    // Against a reference control only its size counts, measured from the parent's origin.
    EXPECT_EQ(LayoutAnchored(w, {0, 0, 200, 100}, kAnchorRight | kAnchorBottom, m),
              (GUIRect{90, 70, 190, 90}));
}

TEST(GUILayout, Beside) {
    const GUIRect f{100, 100, 200, 124};  // reference, 100 x 24
    const GUIRect w{0, 0, 50, 13};        // 50 x 13
    const GUIMargins m{4, 8, 6, 2};       // left, top, right, bottom
    const struct {
        uint32_t flags;
        GUIRect expected;
    } cases[] = {
        {kSideBottom | kAlignLeft, {100, 132, 150, 145}},   // top 8 below, left on left
        {kSideBottom | kAlignRight, {150, 132, 200, 145}},  // right on right
        {kSideBottom, {125, 132, 175, 145}},                // centred
        {kSideTop | kAlignLeft, {100, 85, 150, 98}},        // bottom 2 above
        {kSideLeft | kAlignTop, {44, 100, 94, 113}},        // right 6 short of its left
        {kSideLeft | kAlignBottom, {44, 111, 94, 124}},
        {kSideLeft | kAlignCentre, {44, 105, 94, 118}},     // F.top + 12 - 7
        {kSideRight | kAlignMiddle, {204, 105, 254, 118}},
        {kSideRight | kAlignLeft, {204, 105, 254, 118}},    // a horizontal alignment: centred
        // The first side bit in the order L, R, T, B decides.
        {kSideBottom | kSideLeft | kAlignTop, {44, 100, 94, 113}},
        {kAlignTop, w},                                     // no side: stays
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LayoutBeside(w, f, c.flags, m), c.expected) << std::hex << c.flags;
    }
}

TEST(GUILayout, AbsurdGeometryDoesNotOverflow) {
    const GUIRect huge{-2000000000, -2000000000, 2000000000, 2000000000};
    const GUIRect r = LayoutAnchored(huge, {0, 0, 100, 100}, kAnchorLeft | kAnchorTop,
                                     {2000000000, 2000000000, 0, 0});
    EXPECT_EQ(r.left, 2000000000);
    EXPECT_EQ(r.right, INT32_MAX);
    const GUIRect b = LayoutBeside(huge, huge, kSideRight, {2000000000, 0, 0, 0});
    EXPECT_EQ(b.right, INT32_MAX);
    EXPECT_EQ(huge.Width(), INT32_MAX);
}
