// The skinned buttons: state machine, face drawing with and without bitmaps, the image button's
// all-or-nothing bitmaps, and the three-part strips of the push button (the QApplication comes
// from GUIDialogTest.cpp's environment).
#include <QApplication>
#include <QBuffer>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <gtest/gtest.h>

#include "TestResource.h"
#include "os/DebugOutput.h"
#include "skinlib/GUIButton.h"
#include "skinlib/GUIButtonStrip.h"
#include "skinlib/GUICheckBox.h"
#include "skinlib/GUIDrawing.h"
#include "skinlib/GUIImageButton.h"
#include "toollib/LangString.h"
#include "toollib/UTXMLParser.h"

using namespace skinlib;

namespace {

// Bitmaps of the tests: one solid colour per state, 30 x 20, and a mask.
constexpr int kUp = 9611, kDown = 9612, kOver = 9613, kDefault = 9614, kDisabled = 9615;
// kUpAgain is the only bitmap of another size (40 x 10), so a test can tell from the button's size
// that the up bitmap was replaced; kStrip and kStripMask are 35 x 4.
constexpr int kMask = 9616, kUpAgain = 9617, kStrip = 9618, kStripMask = 9619;
// No resource is ever added under this id, so loading it fails.
constexpr int kNoSuchBitmap = 9698;
// Id of the XML description below, added as a "#23" resource and loaded by the fixture's parser.
constexpr int kFixture = 9620;

// Each state has its own colour, so one pixel read back tells which state bitmap was drawn.
const QColor kUpColour(200, 0, 0), kDownColour(0, 200, 0), kOverColour(0, 0, 200);
const QColor kDefaultColour(200, 200, 0), kDisabledColour(0, 200, 200);
// The parent fills itself with this colour, so a pixel that no button paints reads back as
// kParentColour.
const QColor kParentColour(0, 255, 0);

// Encodes an image as PNG bytes in a std::string, the form testres::add takes for a bitmap's data.
std::string png(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

// An opaque image of one colour; 30 x 20 unless told otherwise.
QImage solid(QColor colour, int w = 30, int h = 20) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// The static flag makes the resources be added once, however many tests call this from SetUp.
void registerBitmaps() {
    static bool done = false;
    if (done) return;
    done = true;
    testres::add("#2", kUp, 0, png(solid(kUpColour)));
    testres::add("#2", kDown, 0, png(solid(kDownColour)));
    testres::add("#2", kOver, 0, png(solid(kOverColour)));
    testres::add("#2", kDefault, 0, png(solid(kDefaultColour)));
    testres::add("#2", kDisabled, 0, png(solid(kDisabledColour)));
    testres::add("#2", kUpAgain, 0, png(solid(QColor(1, 2, 3), 40, 10)));
    // Columns 0 to 14 are black and 15 to 29 stay white, so the tests read x = 5 for the bitmap
    // and x = 25 for the background.
    QImage mask = solid(Qt::white);  // left half black: the bitmap shows there only
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 15; ++x) mask.setPixel(x, y, qRgb(0, 0, 0));
    }
    testres::add("#2", kMask, 0, png(mask));
    // A strip whose columns tell where they came from: red = source column.
    QImage strip(35, 4, QImage::Format_RGB32);
    // The red channel of column x is x (0 to 34), so a face built from the strip shows which
    // source column each pixel came from.
    for (int x = 0; x < 35; ++x) {
        for (int y = 0; y < 4; ++y) strip.setPixel(x, y, qRgb(x, 0, 0));
    }
    testres::add("#2", kStrip, 0, png(strip));
    // Row 0 is white and rows 1 to 3 are black, so the push button's mask leaves out y = 0; the
    // test checks (30, 0) and (30, 2).
    QImage stripMask = solid(Qt::black, 35, 4);  // the top row is the shape's outside
    for (int x = 0; x < 35; ++x) stripMask.setPixel(x, 0, qRgb(255, 255, 255));
    stripMask.setPixel(0, 0, qRgb(255, 255, 255));
    testres::add("#2", kStripMask, 0, png(stripMask));
    // Item 1 has only a text id, so it gets the default rectangle. Item 2 is placed at 5, 6 and 50
    // x 20, so its stored rectangle ends at 55, 26. Item 3 uses the 35-pixel strip, split 15 + 5 +
    // 15, for all five states.
    testres::add("#23", kFixture, 0, R"(<Root>
        <B><ID>1</ID><TxtID>7</TxtID></B>
        <B><ID>2</ID><X>5</X><Y>6</Y><Width>50</Width><Height>20</Height></B>
        <B><ID>3</ID><ImgLeft>15</ImgLeft><ImgMid>5</ImgMid><ImgRight>15</ImgRight>
           <ImgUpID>9618</ImgUpID><ImgDnID>9618</ImgDnID><ImgOvID>9618</ImgOvID>
           <ImgDsID>9618</ImgDsID><ImgDfID>9618</ImgDfID><MaskID>9619</MaskID><TxtID>8</TxtID></B>
    </Root>)");
}

// Each test builds its widgets as children of one 120 x 60 parent, and pixels are read back by
// grabbing that parent.
class GUIButtonTest : public ::testing::Test {
protected:
    // The language is set before ResLoad because LoadProperties looks texts up in the current
    // language. Auto-fill with the palette's Window colour paints the parent where no child draws.
    void SetUp() override {
        registerBitmaps();
        toollib::SetCurrentLanguage(1033);
        parser.Init();
        ASSERT_TRUE(parser.ResLoad(23, kFixture));
        parent.resize(120, 60);
        parent.setAutoFillBackground(true);
        QPalette p = parent.palette();
        p.setColor(QPalette::Window, kParentColour);
        parent.setPalette(p);
    }
    // Resets the language to 0, so later tests do not inherit language 1033.
    void TearDown() override { toollib::SetCurrentLanguage(0); }
    // Grabs the whole parent, not the child, so pixels that the child's mask leaves out show what
    // the parent painted there. x and y are relative to the widget.
    QColor pixelOf(QWidget& w, int x, int y) {
        return parent.grab().toImage().pixelColor(w.x() + x, w.y() + y);
    }
    // Enter and Leave are built as their own event types, not as mouse events. Every event lands
    // at (5, 5), which lies inside every button these tests place. On a release, the held-buttons
    // field is NoButton because the button is no longer down.
    static void send(QWidget& w, QEvent::Type type, Qt::MouseButton button = Qt::NoButton) {
        const QPointF at(5, 5);
        if (type == QEvent::Enter) {
            QEnterEvent e(at, at, at);
            QApplication::sendEvent(&w, &e);
        } else if (type == QEvent::Leave) {
            QEvent e(QEvent::Leave);
            QApplication::sendEvent(&w, &e);
        } else {
            QMouseEvent e(type, at, at, button, type == QEvent::MouseButtonRelease ? Qt::NoButton : button,
                          Qt::NoModifier);
            QApplication::sendEvent(&w, &e);
        }
    }
    // Always the space key, with no modifiers.
    static void key(QWidget& w, QEvent::Type type) {
        QKeyEvent e(type, Qt::Key_Space, Qt::NoModifier);
        QApplication::sendEvent(&w, &e);
    }
    static void focus(QWidget& w, QEvent::Type type) {
        QFocusEvent e(type);
        QApplication::sendEvent(&w, &e);
    }

    toollib::CUTXMLParser parser;
    QWidget parent;
};

// The steps act on one button in order and each one starts from the state the previous step left.
// As the expectations show, state 4 follows the pointer entering, 3 a press, 1 focus, and 0 the
// rest.
TEST_F(GUIButtonTest, StateMachine) {
    CGUIButtonBase b(&parent);
    b.setGeometry(10, 10, 75, 24);
    struct Step {
        const char* what;
        std::function<void()> act;
        int state;
        bool pressed;
        bool tracking;
    };
    // After the release the state is 0 and tracking stops even though the pointer is still inside;
    // the next move brings back state 4 and tracking.
    const std::vector<Step> steps = {
        {"pointer enters", [&] { send(b, QEvent::Enter); }, 4, false, true},
        {"pointer moves", [&] { send(b, QEvent::MouseMove); }, 4, false, true},
        {"left button down", [&] { send(b, QEvent::MouseButtonPress, Qt::LeftButton); }, 3, true, true},
        {"moves while down", [&] { send(b, QEvent::MouseMove, Qt::LeftButton); }, 3, true, true},
        {"left button up", [&] { send(b, QEvent::MouseButtonRelease, Qt::LeftButton); }, 0, false, false},
        {"moves again", [&] { send(b, QEvent::MouseMove); }, 4, false, true},
        {"pointer leaves", [&] { send(b, QEvent::Leave); }, 0, false, false},
        {"focus gained", [&] { focus(b, QEvent::FocusIn); }, 1, false, false},
        {"space down", [&] { key(b, QEvent::KeyPress); }, 3, true, false},
        {"space up", [&] { key(b, QEvent::KeyRelease); }, 0, false, false},
        {"focus lost", [&] { focus(b, QEvent::FocusOut); }, 0, false, false},
        {"down then leave", [&] { send(b, QEvent::MouseButtonPress, Qt::LeftButton); send(b, QEvent::Leave); },
         0, true, false},  // leaving keeps pressed
    };
    // Each expectation is tagged with the step's text, so a failure names the step.
    for (const Step& s : steps) {
        s.act();
        EXPECT_EQ(b.GetState(), s.state) << s.what;
        EXPECT_EQ(b.IsPressed(), s.pressed) << s.what;
        EXPECT_EQ(b.IsTracking(), s.tracking) << s.what;
    }
}

// kButtonDefPush makes a push button that is the default from the start, and SetDefaultButton also
// sets Qt's own isDefault. A check box refuses to become the default.
TEST_F(GUIButtonTest, TypeFromTheStyleAndTheDefaultButton) {
    CGUIButtonBase push(&parent, kButtonPush), def(&parent, kButtonDefPush);
    CGUIButtonBase check(&parent, kButtonAutoCheckBox);
    EXPECT_TRUE(push.IsPushButton());
    EXPECT_FALSE(push.IsDefaultButton());
    EXPECT_TRUE(def.IsPushButton());
    EXPECT_TRUE(def.IsDefaultButton());
    EXPECT_FALSE(check.IsPushButton());
    push.SetDefaultButton(true);
    EXPECT_TRUE(push.IsDefaultButton());
    EXPECT_TRUE(push.isDefault());
    check.SetDefaultButton(true);
    EXPECT_FALSE(check.IsDefaultButton()) << "only a push button can be the default one";

    // The capture collects debug output while it lives; constructing a group-box button has to log
    // the unknown-type error.
    os::DebugOutputCapture capture;
    CGUIButtonBase group(&parent, kButtonGroupBox);
    EXPECT_NE(capture.text().find("ERROR CGUIButtonBase::PreSubclassWindow - unknown type"),
              std::string::npos);
}

// Without bitmaps the button draws a classic frame: raised, with light at the top left and the
// dark shadow at the bottom right, filled with the back colour. A flat button gets a one-pixel
// frame in its shade colour, so (1, 1) already matches the inside.
TEST_F(GUIButtonTest, TheClassicFaceWithoutBitmaps) {
    const QColor light(223, 223, 223), darkShadow(64, 64, 64), shadow(128, 128, 128);
    CGUIButtonBase b(&parent), flat(&parent, kButtonPush | kButtonFlat);
    b.setGeometry(0, 0, 60, 24);
    flat.setGeometry(60, 0, 60, 24);
    b.SetBackColor(toollib::UTMakeRGB(90, 80, 70));
    flat.SetShadeColor(toollib::UTMakeRGB(250, 0, 250));
    EXPECT_EQ(pixelOf(b, 0, 0), light) << "raised";
    EXPECT_EQ(pixelOf(b, 59, 23), darkShadow);
    EXPECT_EQ(pixelOf(b, 30, 3), QColor(90, 80, 70)) << "filled with the back colour";
    EXPECT_EQ(pixelOf(flat, 0, 0), QColor(250, 0, 250)) << "a flat button's frame";
    EXPECT_EQ(pixelOf(flat, 1, 1), pixelOf(flat, 30, 3)) << "one pixel only";

    // A press makes the normal frame sunken (shadow outside, dark shadow inside) and the flat
    // frame etched (shadow, then white).
    send(b, QEvent::MouseButtonPress, Qt::LeftButton);
    send(flat, QEvent::MouseButtonPress, Qt::LeftButton);
    EXPECT_EQ(pixelOf(b, 0, 0), shadow) << "sunken";
    EXPECT_EQ(pixelOf(b, 1, 1), darkShadow);
    EXPECT_EQ(pixelOf(flat, 0, 0), shadow) << "etched";
    EXPECT_EQ(pixelOf(flat, 1, 1), QColor(255, 255, 255));
}

// Only the mask's black left half shows the state bitmap. After the press, focus in shows the
// default bitmap, and disabling shows the disabled one, whatever the other state.
TEST_F(GUIButtonTest, StateBitmapsDrawnThroughTheMask) {
    CGUIButtonBase b(&parent);
    b.setGeometry(0, 0, 30, 20);
    b.SetBitmaps(kUp, kDown, kOver, kDefault, kDisabled);
    b.SetMaskBitmap(kMask);
    EXPECT_EQ(pixelOf(b, 5, 10), kUpColour);
    EXPECT_EQ(pixelOf(b, 25, 10), kParentColour) << "white in the mask: the background stays";
    send(b, QEvent::Enter);
    EXPECT_EQ(pixelOf(b, 5, 10), kOverColour);
    send(b, QEvent::MouseButtonPress, Qt::LeftButton);
    EXPECT_EQ(pixelOf(b, 5, 10), kDownColour);
    focus(b, QEvent::FocusIn);
    EXPECT_EQ(pixelOf(b, 5, 10), kDefaultColour);
    b.setEnabled(false);
    EXPECT_EQ(pixelOf(b, 5, 10), kDisabledColour);
}

// Without X, Y, Width and Height, the stored rectangle is 0, 0, 75, 24. With them it is left, top,
// left + width, top + height: 5 + 50 = 55 and 6 + 20 = 26. Item 1's text comes from text id 7 in
// language 1033.
TEST_F(GUIButtonTest, AButtonWithoutAGeometryGetsTheStoredRectangleOfAPushButton) {
    CGUIButtonBase b(&parent), placed(&parent);
    b.LoadProperties(parser.FindByID(1));
    EXPECT_EQ(b.GetStoredRect(), (GUIRect{0, 0, 75, 24}));
    EXPECT_EQ(b.text(), "Start");
    placed.LoadProperties(parser.FindByID(2));
    EXPECT_EQ(placed.GetStoredRect(), (GUIRect{5, 6, 55, 26}));
}

// With one id 0 the call returns 0 and no bitmap is kept, so the button still draws text and
// focus. With all five it returns 1, stops drawing text and focus, and takes the up bitmap's 30 x
// 20 size.
TEST_F(GUIButtonTest, TheImageButtonTakesAllFiveBitmapsOrNone) {
    CGUIImageButton b(&parent);
    b.setGeometry(0, 0, 75, 24);
    EXPECT_EQ(b.SetBitmaps(kUp, kDown, kOver, kDefault, 0), 0);
    EXPECT_FALSE(b.HasBitmap(CGUIButtonBase::kStateUp));
    EXPECT_TRUE(b.DrawsText());
    EXPECT_TRUE(b.DrawsFocus());

    EXPECT_EQ(b.SetBitmaps(kUp, kDown, kOver, kDefault, kDisabled), 1);
    EXPECT_FALSE(b.DrawsText());
    EXPECT_FALSE(b.DrawsFocus());
    EXPECT_EQ(b.size(), QSize(30, 20)) << "the up bitmap's size";
    EXPECT_EQ(b.GetStoredRect().Width(), 30);

    // A bitmap that cannot be loaded keeps its state's previous one; the others are replaced.
    EXPECT_EQ(b.SetBitmaps(kUpAgain, kNoSuchBitmap, kOver, kDefault, kDisabled), 1);
    // kNoSuchBitmap failed to load, so the down state keeps kDown and the call still returned 1.
    // The up state took kUpAgain and the size followed it to 40 x 10.
    EXPECT_EQ(b.GetBitmapID(CGUIButtonBase::kStateDown), kDown);
    EXPECT_EQ(b.GetBitmapID(CGUIButtonBase::kStateUp), kUpAgain);
    EXPECT_EQ(b.size(), QSize(40, 10));
    EXPECT_EQ(b.SetBitmaps(kUp, kDown, kOver, 0, kDisabled), 0);
    // An id of 0 makes the call return 0 before any bitmap is replaced, so up is still kUpAgain.
    EXPECT_EQ(b.GetBitmapID(CGUIButtonBase::kStateUp), kUpAgain);
}

// The pairs fit a target of the text width + 16, raised to at least 75: 59 gives 75, 60 gives 76,
// 90 gives 106.
TEST(GUIButtonStripTest, TargetAndWidthRules) {
    struct Case {
        int text, target;
    };
    for (const Case c : {Case{0, 75}, Case{40, 75}, Case{58, 75}, Case{59, 75}, Case{60, 76},
                         Case{90, 106}}) {
        EXPECT_EQ(GUIButtonTargetWidth(c.text), c.target) << c.text;
    }
    struct Width {
        int target, left, middle, right, width;
    };
    // The middle part is the target less both caps, rounded up to whole tiles. 106 - 30 = 76
    // rounds up to 80, giving 110. 77 gives 47, then 50, then 80. 40 still gives 75. With caps of
    // 40 the caps pass the target, and one tile is added: 85. With no middle tile the target is
    // kept.
    for (const Width w : {Width{75, 15, 5, 15, 75}, Width{106, 15, 5, 15, 110},
                          Width{40, 15, 5, 15, 75}, Width{200, 0, 0, 0, 200},
                          Width{80, 10, 0, 10, 80}, Width{0, 40, 5, 40, 85},  // at least one tile
                          Width{77, 15, 5, 15, 80}}) {
        EXPECT_EQ(GUIButtonWidth(w.target, w.left, w.middle, w.right), w.width)
            << w.target << " " << w.left << "/" << w.middle << "/" << w.right;
    }
}

// The left cap copies source columns 0 to 14, the right cap copies the last 15 (20 to 34), and the
// middle repeats columns 15 to 19. At width 75, column 20 comes from 15 and column 62 comes from
// 20 + (62 - 60) = 22.
TEST(GUIButtonStripTest, CapsAndTilesComeFromTheirColumns) {
    QImage source(35, 2, QImage::Format_RGB32);
    for (int x = 0; x < 35; ++x) {
        for (int y = 0; y < 2; ++y) source.setPixel(x, y, qRgb(x, 0, 0));
    }
    for (int width : {75, 110}) {
        const QImage face = BuildButtonStrip(source, width, 15, 5, 15);
        ASSERT_EQ(face.size(), QSize(width, 2));
        for (int x = 0; x < width; ++x) {
            const int from = x < 15 ? x : x >= width - 15 ? 20 + (x - (width - 15)) : 15 + (x - 15) % 5;
            EXPECT_EQ(qRed(face.pixel(x, 1)), from) << "width " << width << " column " << x;
        }
    }
}

// Item 3's strips set the height (4) and the narrowest width (75). Text id 8 gives "Close".
TEST_F(GUIButtonTest, ThePushButtonStretchesItsStripsToItsText) {
    CGUIButton b(&parent);
    b.setGeometry(0, 0, 10, 24);
    b.LoadProperties(parser.FindByID(3));
    EXPECT_EQ(b.text(), "Close");
    EXPECT_EQ(b.size(), QSize(75, 4)) << "the strip's height, the narrowest width";
    EXPECT_TRUE(b.HasBitmap(CGUIButtonBase::kStateUp));
    EXPECT_FALSE(b.mask().isEmpty()) << "the mask shapes the button";
    EXPECT_FALSE(b.mask().contains(QPoint(30, 0)));
    EXPECT_TRUE(b.mask().contains(QPoint(30, 2)));

    // The target is the caption's advance in the button's font + 16. The width then becomes two
    // 15-pixel caps plus whole 5-pixel tiles, hence (width - 30) % 5 == 0.
    b.SetText("A much longer caption than any button needs");
    const int text = QFontMetrics(b.font()).horizontalAdvance(b.text());
    EXPECT_EQ(b.GetTargetWidth(), text + 16);
    EXPECT_EQ(b.width(), GUIButtonWidth(text + 16, 15, 5, 15));
    EXPECT_EQ((b.width() - 30) % 5, 0);

    // SetImageWidths(0, 0, 0) returns 0. With widths but no bitmaps, "OK" still gets the 75-pixel
    // minimum width, while the height stays 24 because no strip sets it.
    CGUIButton plain(&parent);  // no bitmaps: only the width follows the text
    plain.setGeometry(0, 30, 10, 24);
    EXPECT_EQ(plain.SetImageWidths(0, 0, 0), 0);
    plain.SetImageWidths(15, 5, 15);
    plain.SetText("OK");
    EXPECT_EQ(plain.size(), QSize(75, 24));
}

// One box goes through all the cases in order. Each case sets enabled, then the check, then enter
// or leave. Unchecked shows up or over, checked shows down or default, and disabled shows the
// disabled bitmap.
TEST_F(GUIButtonTest, CheckBoxBitmapFollowsCheckStateAndPointer) {
    CGUICheckBox box(&parent);
    box.setGeometry(0, 0, 30, 20);
    EXPECT_EQ(box.SetBitmaps(kUp, kDown, kOver, kDefault, kDisabled), 1);
    struct Case {
        bool checked, over, enabled;
        QColor shown;
    };
    for (const Case c : {Case{false, false, true, kUpColour}, Case{false, true, true, kOverColour},
                         Case{true, false, true, kDownColour}, Case{true, true, true, kDefaultColour},
                         Case{true, true, false, kDisabledColour}}) {
        box.setEnabled(c.enabled);
        box.SetCheck(c.checked);
        send(box, c.over ? QEvent::Enter : QEvent::Leave);
        EXPECT_EQ(pixelOf(box, 5, 5), c.shown) << c.checked << c.over << c.enabled;
    }
}

// Counts pure black pixels in the 8 x 8 square at 4 to 11, inside the box at the left, away from
// its frame. The count is 0 before the click and more than 5 once the mark is drawn.
TEST_F(GUIButtonTest, CheckBoxWithoutBitmapsDrawsTheMark) {
    CGUICheckBox box(&parent);
    box.setGeometry(0, 0, 100, 16);
    box.SetText("Quick format");
    const auto darkPixels = [&] {
        const QImage image = parent.grab().toImage();
        int n = 0;  // inside the box, away from its edge
        for (int y = 4; y < 12; ++y) {
            for (int x = 4; x < 12; ++x) n += image.pixelColor(x, y) == QColor(0, 0, 0);
        }
        return n;
    };
    EXPECT_EQ(darkPixels(), 0);
    EXPECT_EQ(pixelOf(box, 7, 7), QColor(255, 255, 255));
    box.click();
    EXPECT_TRUE(box.GetCheck()) << "a click ticks it";
    EXPECT_GT(darkPixels(), 5);
    box.setEnabled(false);
    EXPECT_EQ(pixelOf(box, 5, 11), ToQColor(kSysButtonFace)) << "an inactive box is grey";
}

}  // namespace
