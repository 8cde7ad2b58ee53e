// The skinned label: its own keys, its setters and how it paints (on Qt's offscreen platform;
// the QApplication comes from GUIDialogTest.cpp's environment).
#include <QApplication>
#include <QImage>
#include <gtest/gtest.h>

#include "TestResource.h"
#include "skinlib/GUILabel.h"
#include "toollib/LangString.h"
#include "toollib/UTXMLParser.h"

using namespace skinlib;

namespace {

// The id under which SetUpTestSuite registers kDocument with type "#23"; SetUp loads it back with
// ResLoad(23, kFixture), so both places must use the same pair.
constexpr int kFixture = 9601;

// Element 1 gives only the right gradient colour, element 2 gives both, element 3 gives text,
// style and font keys, and element 4 gives an FType outside the accepted 0 to 3.
const char* const kDocument = R"(<Root>
  <L><ID>1</ID><Grdient>1</Grdient><RGBBackRight>0,0,255</RGBBackRight></L>
  <L><ID>2</ID><Grdient>1</Grdient><RGBBack>255,0,0</RGBBack><RGBBackRight>0,0,255</RGBBackRight></L>
  <L><ID>3</ID><Trnsprnt>0</Trnsprnt><FType>2</FType><TxtID>15</TxtID>
     <Font>Serif,-20,1,1,0</Font></L>
  <L><ID>4</ID><FType>9</FType></L>
</Root>)";

class GUILabelTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { testres::add("#23", kFixture, 0, kDocument); }
    // Language 1033 is set before loading so that text ids resolve against the English table; the
    // green, auto-filled parent is what a transparent label lets through in the paint tests.
    void SetUp() override {
        toollib::SetCurrentLanguage(1033);
        parser.Init();
        ASSERT_TRUE(parser.ResLoad(23, kFixture));
        parent.resize(200, 60);
        parent.setAutoFillBackground(true);
        QPalette p = parent.palette();
        p.setColor(QPalette::Window, QColor(0, 255, 0));
        parent.setPalette(p);
        // Qt deletes child widgets with their parent, so the label needs no delete of its own and
        // goes with the fixture's parent.
        label = new CGUILabel(&parent);
        label->setGeometry(0, 0, 200, 60);
    }
    // Resets the language so that later suites don't inherit 1033.
    void TearDown() override { toollib::SetCurrentLanguage(0); }
    // grab renders the parent together with its child label, so the picture holds what the label
    // painted over the green fill.
    QImage picture() { return parent.grab().toImage(); }
    // How many pixels of the picture have exactly this colour.
    int count(const QImage& image, QColor colour) {
        int n = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) n += image.pixelColor(x, y) == colour;
        }
        return n;
    }

    toollib::CUTXMLParser parser;
    QWidget parent;
    CGUILabel* label = nullptr;
};

TEST_F(GUILabelTest, TheLabelsOwnKeys) {
    label->LoadProperties(parser.FindByID(1));  // only the right colour: defaults stay
    EXPECT_TRUE(label->GetGradient());
    // Element 1's RGBBackRight alone leaves both gradient colours at their defaults, while element
    // 2, which also has RGBBack, changes both.
    EXPECT_EQ(label->GetGradientLeft(), kSysActiveCaption);
    EXPECT_EQ(label->GetGradientRight(), kSysGradientActiveCaption);
    EXPECT_EQ(label->GetTransparent(), 0) << "a gradient turns transparency off";

    CGUILabel both(&parent);
    both.LoadProperties(parser.FindByID(2));
    EXPECT_EQ(both.GetGradientLeft(), toollib::UTMakeRGB(255, 0, 0));
    EXPECT_EQ(both.GetGradientRight(), toollib::UTMakeRGB(0, 0, 255));

    CGUILabel styled(&parent);
    EXPECT_EQ(styled.GetTransparent(), 1) << "the label's own default";
    styled.LoadProperties(parser.FindByID(3));
    EXPECT_EQ(styled.GetTransparent(), 0);
    EXPECT_EQ(styled.GetFType(), 2);
    // TxtID 15 is resolved through the English table set in SetUp.
    EXPECT_EQ(styled.text(), "Capacity:");
    EXPECT_STREQ(styled.GetFontDescription().faceName, "Serif");
    EXPECT_EQ(styled.GetFontDescription().weight, 700);
    EXPECT_EQ(styled.font().pixelSize(), 20);
    EXPECT_TRUE(styled.font().bold());
    EXPECT_TRUE(styled.font().underline());
    EXPECT_FALSE(styled.font().italic());

    CGUILabel refused(&parent);
    refused.LoadProperties(parser.FindByID(4));
    // FType 9 is refused, so the default 0 stays.
    EXPECT_EQ(refused.GetFType(), 0);
}

// A label named to an empty entry of an existing block is cleared; one named to a string of a
// block the language lacks keeps its text.
TEST_F(GUILabelTest, AnEmptyStringEntryClearsTheLabel) {
    label->SetText("old text");
    label->SetTextID(2);  // block 1 of the English table holds no string 2
    EXPECT_EQ(label->text(), "");
    label->SetText("old text");
    label->SetTextID(4000);
    EXPECT_EQ(label->text(), "old text");
}

TEST_F(GUILabelTest, FTypeTakesZeroToThreeOnly) {
    for (int type : {0, 1, 2, 3}) {
        EXPECT_EQ(label->SetFType(type), 1);
        EXPECT_EQ(label->GetFType(), type);
    }
    // The last accepted type was 3 from the loop above, and a refused one returns 0 and leaves
    // that value in place.
    for (int type : {4, -1, 100}) {
        EXPECT_EQ(label->SetFType(type), 0);
        EXPECT_EQ(label->GetFType(), 3);
    }
}

TEST_F(GUILabelTest, AnOpaqueLabelFillsItsBackAndATransparentOneShowsItsParent) {
    label->SetBackColor(toollib::UTMakeRGB(10, 20, 30));
    // The back colour is set but the label is transparent by default, so the parent's green shows
    // until SetTransparent(0).
    EXPECT_EQ(picture().pixelColor(100, 30), QColor(0, 255, 0)) << "transparent by default";
    label->SetTransparent(0);
    EXPECT_EQ(picture().pixelColor(100, 30), QColor(10, 20, 30));
}

TEST_F(GUILabelTest, TheGradientRunsFromLeftToRightColour) {
    label->SetGradientColours(toollib::UTMakeRGB(255, 0, 0), toollib::UTMakeRGB(0, 0, 255));
    label->SetGradient(true);
    const QImage image = picture();
    EXPECT_EQ(image.pixelColor(0, 30), QColor(255, 0, 0));
    EXPECT_EQ(image.pixelColor(199, 30), QColor(1, 0, 254));  // 255 * 1 / 200 of the way
    // With a width of 200 each column is its own band; x = 100 is band 100 from the right, so red
    // is 255 * 100 / 200 = 127 and blue 255 - 127 = 128.
    EXPECT_EQ(image.pixelColor(100, 30), QColor(127, 0, 128));
}

// The shade colour shows for the shadowed and engraved styles only.
TEST_F(GUILabelTest, TextStylesDrawTheShadeColour) {
    label->SetTransparent(0);
    label->SetBackColor(toollib::UTMakeRGB(255, 255, 255));
    label->SetTextColor(toollib::UTMakeRGB(0, 0, 0));
    label->SetTextShadeColor(toollib::UTMakeRGB(255, 0, 0));
    label->SetPointSize(18);
    label->SetText("WWWWW");
    // Only exact matches are counted, so a pixel that differs in any channel counts for neither
    // colour; each check needs just one exact pixel.
    const QColor shade(255, 0, 0), text(0, 0, 0);
    for (int type : {0, 1, 2}) {
        label->SetFType(type);
        const QImage image = picture();
        EXPECT_GT(count(image, text), 0) << type;
        if (type == 0) {
            EXPECT_EQ(count(image, shade), 0);
        } else {
            EXPECT_GT(count(image, shade), 0) << type;
        }
    }
}

TEST_F(GUILabelTest, FontSettersChangeTheDescriptionAndTheFont) {
    label->SetBold(true);
    label->SetItalic(true);
    label->SetPointSize(12);
    label->SetFaceName("An extremely long face name that no font has at all", 0);
    EXPECT_EQ(label->GetFontDescription().weight, 700);
    // 12 * 96 / 72 = 16, stored negative as the height.
    EXPECT_EQ(label->GetFontDescription().height, -16);  // 12 points at 96 dots per inch
    // The long face name is kept only to its first 31 characters.
    EXPECT_EQ(std::string(label->GetFontDescription().faceName).size(), 31u);
    EXPECT_TRUE(label->font().italic());
    EXPECT_EQ(label->font().pixelSize(), 16);
}

}  // namespace
