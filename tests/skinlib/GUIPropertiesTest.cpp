// Loading the common keys in their order and applying the three layout modes to a window.
#include <gtest/gtest.h>

#include "FakeWindow.h"
#include "TestResource.h"
#include "skinlib/GUIProperties.h"
#include "toollib/UIDocument.h"
#include "toollib/UTXMLParser.h"

using namespace skinlib;
using toollib::CUTXMLPropertiesReader;

namespace {

constexpr int kFixture = 9401;

const char* const kDocument = R"(<Root>
  <C><ID>1</ID><PosType>2</PosType><AnchorFlags>R,L,T</AnchorFlags></C>
  <C><ID>2</ID><AlignFlags>B,L</AlignFlags><AnchorFlags>R,L,T</AnchorFlags></C>
  <C><ID>3</ID><Width>75</Width><Height>24</Height></C>
  <C><ID>4</ID><Show>0</Show></C>
  <C><ID>5</ID><Show>1</Show><TxtID>36</TxtID></C>
  <C><ID>6</ID><RGBBack>1,2,3</RGBBack><RGBShade>4,5,6</RGBShade><RGBTxt>7,8</RGBTxt>
      <RGBTxtShade>300,0,0</RGBTxtShade><Trnsprnt>1</Trnsprnt><Opacity>128</Opacity></C>
  <C><ID>7</ID><Opacity>-1</Opacity></C>
  <C><ID>8</ID><PosType>3</PosType><AlignFlags>b,l</AlignFlags><RefCtrlID>20</RefCtrlID>
      <X>5</X><Y>6</Y><Width>10</Width><Height>20</Height>
      <TopDiff>1</TopDiff><BotmDiff>2</BotmDiff><RightDiff>3</RightDiff><LeftDiff>4</LeftDiff></C>
  <C><ID>9</ID><X>-99999999999</X><Width>99999999999</Width></C>
  <C><ID>10</ID><PosType>1</PosType><X>
      </X><Y>0</Y></C>
  <C><ID>11</ID><PosType>2</PosType></C>
  <C><ID>12</ID><PosType>7</PosType><AnchorFlags>L</AnchorFlags></C>
</Root>)";

// Records the text ids it is given, as window classes show them.
class TextProperties : public CGUIProperties {
public:
    using CGUIProperties::CGUIProperties;
    int SetTextID(int id) override {
        shown.push_back(id);
        return CGUIProperties::SetTextID(id);
    }
    std::vector<int> shown;
};

class GUIPropertiesTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { testres::add("#23", kFixture, 0, kDocument); }
    void SetUp() override {
        parser.Init();
        ASSERT_TRUE(parser.ResLoad(23, kFixture));
    }
    CUTXMLPropertiesReader element(int id) { return parser.FindByID(id); }
    // Properties attached to a fake window; the window stays reachable through the pointer.
    FakeWindow* attach(CGUIProperties& p, GUIRect rect, FakeParent* parent) {
        auto w = std::make_unique<FakeWindow>(parent, rect);
        FakeWindow* raw = w.get();
        p.AttachWindow(std::move(w));
        return raw;
    }

    toollib::CUTXMLParser parser;
    FakeParent parent;
};

}  // namespace

TEST_F(GUIPropertiesTest, StartsWithTheClassDefaults) {
    const CGUIProperties dialog(kDialogColours);
    EXPECT_EQ(dialog.GetTextColor(), kSysButtonText);
    EXPECT_EQ(dialog.GetTextShadeColor(), kSysHighlightText);
    EXPECT_EQ(dialog.GetBackColor(), kSysButtonFace);
    EXPECT_EQ(dialog.GetShadeColor(), 0u);
    const CGUIProperties button(kButtonColours);
    EXPECT_EQ(button.GetShadeColor(), kSysButtonShadow);
    EXPECT_EQ(button.GetTextShadeColor(), kSysButtonFace);
    EXPECT_EQ(button.GetLayoutMode(), 1);
    EXPECT_EQ(button.GetOpacity(), 255);
    EXPECT_EQ(button.GetLayoutFlags(), 0u);
    EXPECT_EQ(button.GetStoredRect(), GUIRect{});
}

TEST_F(GUIPropertiesTest, AnEmptyReaderChangesNothing) {
    CGUIProperties p(kEditColours);
    EXPECT_EQ(p.LoadProperties(CUTXMLPropertiesReader{}), 0);
    EXPECT_EQ(p.GetBackColor(), kSysWindow);
    EXPECT_EQ(p.GetLayoutMode(), 1);
}

TEST_F(GUIPropertiesTest, FlagsAreReadByTheModeHeldAndAccumulate) {
    CGUIProperties anchored;
    ASSERT_EQ(anchored.LoadProperties(element(1)), 1);
    EXPECT_EQ(anchored.GetLayoutMode(), 2);
    EXPECT_EQ(anchored.GetLayoutFlags(), 0x7u);

    CGUIProperties modeless;  // PosType absent: the mode is still 1, the flags change nothing
    modeless.LoadProperties(element(2));
    EXPECT_EQ(modeless.GetLayoutFlags(), 0u);

    CGUIProperties beside;
    beside.LoadProperties(element(8));
    EXPECT_EQ(beside.GetLayoutFlags(), 0x80u | 0x8000u);
    beside.LoadProperties(element(1));  // a second read adds the bits of its own mode
    EXPECT_EQ(beside.GetLayoutMode(), 2);
    EXPECT_EQ(beside.GetLayoutFlags(), 0x80u | 0x8000u | 0x7u);
}

TEST_F(GUIPropertiesTest, GeometryKeys) {
    CGUIProperties p;
    p.LoadProperties(element(8));
    EXPECT_EQ(p.GetStoredRect(), (GUIRect{5, 6, 15, 26}));
    EXPECT_EQ(p.GetRefCtrlID(), 20);
    EXPECT_EQ(p.GetMargins().top, 1);
    EXPECT_EQ(p.GetMargins().bottom, 2);
    EXPECT_EQ(p.GetMargins().right, 3);
    EXPECT_EQ(p.GetMargins().left, 4);

    CGUIProperties noX;  // Width without X: the right edge is the width
    noX.LoadProperties(element(3));
    EXPECT_EQ(noX.GetStoredRect(), (GUIRect{0, 0, 75, 24}));

    CGUIProperties huge;  // out of range numbers saturate, nothing overflows
    huge.LoadProperties(element(9));
    EXPECT_EQ(huge.GetStoredRect().left, INT32_MIN);
    EXPECT_LE(huge.GetStoredRect().right, INT32_MAX);
}

TEST_F(GUIPropertiesTest, ShowZeroHidesShowOneLeavesTheWindowAlone) {
    CGUIProperties hidden;
    FakeWindow* w = attach(hidden, {}, &parent);
    hidden.LoadProperties(element(4));
    EXPECT_TRUE(w->hidden);

    TextProperties shown;
    FakeWindow* v = attach(shown, {}, &parent);
    shown.LoadProperties(element(5));
    EXPECT_FALSE(v->hidden);
    EXPECT_EQ(shown.shown, std::vector<int>{36});

    CGUIProperties detached;  // no window: nothing to hide, no crash
    EXPECT_EQ(detached.LoadProperties(element(4)), 1);
}

TEST_F(GUIPropertiesTest, ColoursTransparencyAndOpacity) {
    CGUIProperties p(kLabelColours);
    FakeWindow* w = attach(p, {}, &parent);
    p.LoadProperties(element(6));
    EXPECT_EQ(p.GetBackColor(), 0x030201u);
    EXPECT_EQ(p.GetShadeColor(), 0x060504u);
    EXPECT_EQ(p.GetTextColor(), 0xFFFFFFFFu);  // malformed: taken as "no colour"
    EXPECT_EQ(p.GetTextShadeColor(), 0x2Cu);
    EXPECT_EQ(p.GetTransparent(), 1);
    EXPECT_EQ(p.GetOpacity(), 255);  // not a layered window

    w->layered = true;
    p.LoadProperties(element(6));
    EXPECT_EQ(p.GetOpacity(), 128);
    p.LoadProperties(element(7));  // -1 taken as unsigned is above 255
    EXPECT_EQ(p.GetOpacity(), 128);
    EXPECT_EQ(p.SetOpacity(256), 0);
    EXPECT_EQ(p.SetOpacity(0), 1);
    EXPECT_EQ(p.GetOpacity(), 0);

    EXPECT_EQ(p.SetBackColor(5), 0x030201u);  // setters give the previous value
    EXPECT_EQ(p.SetTextColor(6), 0xFFFFFFFFu);
}

TEST_F(GUIPropertiesTest, StoreRectReplacesOrTakesTheSize) {
    CGUIProperties p;
    p.StoreRect({10, 20, 30, 40}, true);
    p.StoreRect({100, 100, 175, 124}, false);
    EXPECT_EQ(p.GetStoredRect(), (GUIRect{10, 20, 85, 44}));
}

TEST_F(GUIPropertiesTest, ReapplyTextShowsTheTextIdAgain) {
    TextProperties p;
    EXPECT_EQ(p.ReapplyText(), 0);
    EXPECT_TRUE(p.shown.empty());
    p.SetTextID(35);
    EXPECT_EQ(p.ReapplyText(), 1);
    EXPECT_EQ(p.shown, (std::vector<int>{35, 35}));
}

TEST_F(GUIPropertiesTest, AbsoluteLayout) {
    CGUIProperties p;
    EXPECT_EQ(p.ApplyLayout(), 0);  // no window

    FakeWindow* w = attach(p, {3, 4, 53, 24}, &parent);
    p.StoreRect({5, 6, 15, 26}, true);
    EXPECT_EQ(p.ApplyLayout(), 1);
    EXPECT_EQ(w->rect, (GUIRect{5, 6, 15, 26}));

    // No width and height: the window keeps its rectangle (an empty X is absent, Y 0 counts).
    CGUIProperties keep;
    FakeWindow* k = attach(keep, {3, 4, 53, 24}, &parent);
    keep.LoadProperties(element(10));
    EXPECT_EQ(keep.ApplyLayout(), 1);
    EXPECT_EQ(k->rect, (GUIRect{3, 4, 53, 24}));
    EXPECT_EQ(keep.GetStoredRect(), (GUIRect{3, 4, 53, 24}));

    // Without a parent only the size is the skin's.
    CGUIProperties top;
    FakeWindow* t = attach(top, {300, 200, 310, 210}, nullptr);
    top.StoreRect({0, 0, 270, 400}, true);
    EXPECT_EQ(top.ApplyLayout(), 1);
    EXPECT_EQ(t->rect, (GUIRect{300, 200, 570, 600}));
    EXPECT_EQ(t->moves, 0);
}

TEST_F(GUIPropertiesTest, AnchoredLayout) {
    CGUIProperties p;
    FakeWindow* w = attach(p, {50, 60, 150, 80}, &parent);
    p.LoadProperties(element(1));  // R,L,T, all margins 0
    EXPECT_EQ(p.ApplyLayout(), 1);
    EXPECT_EQ(w->rect, (GUIRect{0, 0, 264, 20}));
    EXPECT_EQ(p.GetStoredRect(), w->rect);
    EXPECT_EQ(w->invalidations, 1);

    // Against a reference control that exists, its size counts instead of the parent's.
    parent.children[0] = {7, 7, 107, 57};
    EXPECT_EQ(p.ApplyLayout(), 1);
    EXPECT_EQ(w->rect, (GUIRect{0, 0, 100, 20}));

    CGUIProperties orphan;
    attach(orphan, {}, nullptr);
    orphan.LoadProperties(element(1));
    EXPECT_EQ(orphan.ApplyLayout(), 0);

    CGUIProperties noFlags;  // nothing to do, and that is success
    FakeWindow* n = attach(noFlags, {1, 2, 3, 4}, &parent);
    noFlags.LoadProperties(element(11));
    EXPECT_EQ(noFlags.ApplyLayout(), 1);
    EXPECT_EQ(n->moves, 0);

    CGUIProperties unknown;  // a mode that is none of the three
    FakeWindow* u = attach(unknown, {1, 2, 3, 4}, &parent);
    unknown.LoadProperties(element(12));
    EXPECT_EQ(unknown.ApplyLayout(), 0);
    EXPECT_EQ(u->moves, 0);
}

TEST_F(GUIPropertiesTest, BesideLayoutNeedsItsReference) {
    CGUIProperties p;
    FakeWindow* w = attach(p, {0, 0, 10, 20}, &parent);
    p.LoadProperties(element(8));  // below control 20, left-aligned, TopDiff 1
    EXPECT_EQ(p.ApplyLayout(), 0);  // control 20 does not exist
    EXPECT_EQ(w->moves, 0);
    parent.children[20] = {40, 50, 140, 74};
    EXPECT_EQ(p.ApplyLayout(), 1);
    EXPECT_EQ(w->rect, (GUIRect{40, 75, 50, 95}));
    EXPECT_EQ(p.GetStoredRect(), w->rect);
}
