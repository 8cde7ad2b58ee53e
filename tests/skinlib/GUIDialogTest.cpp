// The skinned dialog on real widgets (Qt's offscreen platform): the carried description lays out
// the main window's controls, registries, re-texting, colours, background, shape and keys.
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <gtest/gtest.h>

#include "QtTestApp.h"
#include "TestResource.h"
#include "skinlib/GUIDialog.h"
#include "skinlib/GUIQtWindow.h"
#include "toollib/LangString.h"
#include "toollib/UIDocument.h"

using namespace skinlib;

namespace {

// The global environment makes the QApplication for the whole test binary; the button and field
// tests rely on it too.
const auto* const qtApp = ::testing::AddGlobalTestEnvironment(new QtTestApp);

// A skinned control as the control classes are made: a widget that is its own properties and
// shows the text of its text id.
template <typename Widget>
class Skinned : public Widget, public CGUIProperties {
public:
    explicit Skinned(QWidget* parent) : Widget(parent) {}
    // Stores the id, then shows that string in the current language. If the string cannot be
    // loaded, the widget keeps its old text. The call returns 1 either way.
    int SetTextID(int id) override {
        CGUIProperties::SetTextID(id);
        std::string text;
        if (toollib::LoadLangString(text, id)) this->setText(QString::fromStdString(text));
        return 1;
    }
};
// Combo boxes and edits show no text of their own.
template <typename Widget>
class SkinnedPlain : public Widget, public CGUIProperties {
public:
    // Does not override SetTextID, so setting a text id never changes what the widget shows.
    explicit SkinnedPlain(QWidget* parent) : Widget(parent) {}
};

// The widget is a child of the dialog, which owns it. The item id is what RegisterControl and
// RegisterPlainControl look the widget up by.
template <typename T>
T* item(CGUIDialog& dlg, int id, QRect templateRect) {
    auto* w = new T(&dlg);
    CGUIDialog::SetItemID(w, id);
    w->setGeometry(templateRect);
    return w;
}

// Dialog 102 with a template of our own: every control somewhere, at a template size.
struct MainWindow {
    // The members are made in declaration order, so the dialog exists before each item is created
    // as its child. The template rectangles are arbitrary; the tests check where LayoutControls
    // moves them.
    CGUIDialog dlg{102};
    Skinned<QPushButton>* close = item<Skinned<QPushButton>>(dlg, 2, {5, 5, 75, 24});
    Skinned<QPushButton>* start = item<Skinned<QPushButton>>(dlg, 1000, {5, 40, 75, 24});
    Skinned<QCheckBox>* quick = item<Skinned<QCheckBox>>(dlg, 1006, {5, 70, 200, 16});
    Skinned<QCheckBox>* boot = item<Skinned<QCheckBox>>(dlg, 1007, {5, 90, 200, 16});
    QProgressBar* progress = item<QProgressBar>(dlg, 1016, {5, 110, 200, 16});
    Skinned<QLabel>* capacity = item<Skinned<QLabel>>(dlg, 1001, {5, 130, 200, 13});
    Skinned<QLabel>* firmware = item<Skinned<QLabel>>(dlg, 1020, {7, 150, 80, 13});
    Skinned<QLabel>* fs = item<Skinned<QLabel>>(dlg, 1002, {5, 170, 200, 13});
    Skinned<QLabel>* alloc = item<Skinned<QLabel>>(dlg, 1003, {5, 190, 200, 13});
    Skinned<QLabel>* label = item<Skinned<QLabel>>(dlg, 1005, {5, 210, 200, 13});
    QGroupBox* frame = item<QGroupBox>(dlg, 1015, {5, 230, 240, 70});
    SkinnedPlain<QLineEdit>* capacityEdit = item<SkinnedPlain<QLineEdit>>(dlg, 1018, {5, 300, 200, 20});
    SkinnedPlain<QLineEdit>* labelEdit = item<SkinnedPlain<QLineEdit>>(dlg, 1004, {5, 320, 200, 20});
    SkinnedPlain<QComboBox>* fsCombo = item<SkinnedPlain<QComboBox>>(dlg, 1017, {5, 340, 200, 22});
    SkinnedPlain<QComboBox>* allocCombo = item<SkinnedPlain<QComboBox>>(dlg, 1019, {5, 360, 200, 22});

    // OnInitDialog comes before registration. The progress bar and the group box are not
    // CGUIProperties, so the dialog registers them as plain controls.
    void registerAll() {
        EXPECT_TRUE(dlg.OnInitDialog());
        for (auto [id, c] : std::initializer_list<std::pair<int, CGUIProperties*>>{
                 {2, close}, {1000, start}, {1006, quick}, {1007, boot}, {1001, capacity},
                 {1020, firmware}, {1002, fs}, {1003, alloc}, {1005, label}, {1018, capacityEdit},
                 {1004, labelEdit}, {1017, fsCombo}, {1019, allocCombo}}) {
            EXPECT_TRUE(dlg.RegisterControl(id, *c)) << id;
        }
        EXPECT_TRUE(dlg.RegisterPlainControl(1016));
        EXPECT_TRUE(dlg.RegisterPlainControl(1015));
    }
};

class GUIDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        toollib::SetCurrentLanguage(1033);
        load(toollib::kUIDocumentResourceId);
    }
    void TearDown() override {
        toollib::ReleaseUIDocument();
        toollib::SetCurrentLanguage(0);
    }
    // Any document loaded before is released first, so a test that loads its own description
    // replaces the carried one.
    static void load(int id) {
        toollib::ReleaseUIDocument();
        toollib::GetUIDocument();
        ASSERT_TRUE(toollib::LoadUIDocument(id));
    }
};

QByteArray png(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

}  // namespace

TEST_F(GUIDialogTest, TheCarriedDescriptionLaysOutTheMainWindow) {
    MainWindow w;
    w.registerAll();
    w.dlg.LayoutControls();

    // Offscreen windows have no frame: the client area is the whole 270 x 400.
    EXPECT_EQ(w.dlg.size(), QSize(270, 400));
    EXPECT_EQ(w.dlg.windowTitle(), "Datakite Zuzu Doduzir");
    // Close sits 10 from the right and bottom edges: 270 - 10 - 75 = 185 and 400 - 10 - 24 = 366.
    // Start goes 10 further left: 185 - 10 - 75 = 100.
    EXPECT_EQ(w.close->geometry(), QRect(185, 366, 75, 24));   // 10 from the right and bottom
    EXPECT_EQ(w.start->geometry(), QRect(100, 366, 75, 24));   // 10 left of Close, centred on it
    EXPECT_EQ(w.capacity->geometry(), QRect(10, 13, 250, 13));
    EXPECT_EQ(w.fs->geometry(), QRect(10, 57, 250, 13));
    EXPECT_EQ(w.alloc->geometry(), QRect(10, 106, 250, 13));
    EXPECT_EQ(w.label->geometry(), QRect(10, 159, 250, 13));
    // The firmware label is moved so that its right edge is 10 from the window's (270 - 10 - 80 =
    // 180); its template width of 80 is kept.
    EXPECT_EQ(w.firmware->geometry(), QRect(180, 150, 80, 13));  // L only: moved, width kept
    EXPECT_TRUE(w.firmware->isHidden());
    EXPECT_FALSE(w.capacity->isHidden());
    EXPECT_EQ(w.quick->geometry(), QRect(23, 225, 235, 16));
    EXPECT_EQ(w.boot->geometry(), QRect(23, 250, 235, 16));
    EXPECT_EQ(w.progress->geometry(), QRect(10, 296, 250, 16));
    EXPECT_EQ(w.frame->geometry(), QRect(10, 207, 250, 70));
    EXPECT_EQ(w.capacityEdit->geometry(), QRect(10, 33, 250, 20));
    EXPECT_EQ(w.labelEdit->geometry(), QRect(10, 180, 250, 20));
    EXPECT_EQ(w.fsCombo->geometry(), QRect(10, 80, 250, 22));
    EXPECT_EQ(w.allocCombo->geometry(), QRect(10, 128, 250, 22));

    EXPECT_EQ(w.close->text(), "Close");
    EXPECT_EQ(w.start->text(), "Start");
    EXPECT_EQ(w.boot->text(), "Make Datakite a startup disk");
    EXPECT_EQ(w.capacity->text(), "Capacity:");
    // The stored rectangle follows the window.
    EXPECT_EQ(w.close->GetStoredRect(), (GUIRect{185, 366, 260, 390}));
}

// Setting the menu bar grows the window by the bar's height and shifts every control down by the
// same band, so the client-area layout keeps its numbers.
TEST_F(GUIDialogTest, AMenuBarGrowsTheWindowAndKeepsTheClientLayout) {
    MainWindow w;
    w.registerAll();
    w.dlg.LayoutControls();
    auto* bar = new QMenuBar;
    bar->addMenu("Language");
    w.dlg.SetMenuBar(bar);
    const int band = bar->height();
    ASSERT_GT(band, 0);
    EXPECT_EQ(w.dlg.size(), QSize(270, 400 + band));
    EXPECT_EQ(w.close->geometry(), QRect(185, 366 + band, 75, 24));
    EXPECT_EQ(w.capacity->geometry(), QRect(10, 13 + band, 250, 13));
    w.dlg.LayoutControls();  // a second pass changes nothing
    EXPECT_EQ(w.dlg.size(), QSize(270, 400 + band));
    EXPECT_EQ(w.start->geometry(), QRect(100, 366 + band, 75, 24));
}

// RegisterControl fails when the properties object is not the widget of that item id, when no such
// item exists, or when the object is not a widget. RegisterPlainControl makes the properties
// itself, with text id 0 and the description's margins (top 296).
TEST_F(GUIDialogTest, RegistrationNeedsTheDialogItem) {
    MainWindow w;
    EXPECT_TRUE(w.dlg.OnInitDialog());
    EXPECT_FALSE(w.dlg.RegisterControl(1000, *w.close));  // not item 1000's widget
    EXPECT_FALSE(w.dlg.RegisterControl(4242, *w.close));  // no such item
    CGUIProperties notAWidget;
    EXPECT_FALSE(w.dlg.RegisterControl(2, notAWidget));
    EXPECT_FALSE(w.dlg.RegisterPlainControl(4242));
    EXPECT_EQ(w.dlg.GetControlProperties(2), nullptr);

    EXPECT_TRUE(w.dlg.RegisterPlainControl(1016));
    CGUIProperties* first = w.dlg.GetControlProperties(1016);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetTextID(), 0);
    EXPECT_EQ(first->GetMargins().top, 296);
    EXPECT_TRUE(w.dlg.RegisterPlainControl(1016));  // the earlier object is replaced
    EXPECT_NE(w.dlg.GetControlProperties(1016), nullptr);
    EXPECT_EQ(w.dlg.GetControlProperties(1016)->GetMargins().top, 296);
}

TEST_F(GUIDialogTest, ReapplyTextsAfterALanguageChange) {
    // A test-only language id with its own string block; only block 1 is added for it.
    constexpr uint16_t kLanguage = 0x7F03;
    std::string block;  // block 1 of a made-up language: only string 15
    // Each of the 16 entries is a 16-bit length, then that many UTF-16 code units, each stored low
    // byte first. Only entry 15 has any text.
    for (int i = 0; i < 16; ++i) {
        const std::u16string s = i == 15 ? u"Kapazit\u00e4t:" : u"";
        block += char(s.size());
        block += char(0);
        for (char16_t c : s) {
            block += char(c & 0xFF);
            block += char(c >> 8);
        }
    }
    testres::add("#6", 1, kLanguage, block);

    MainWindow w;
    w.registerAll();
    EXPECT_EQ(w.capacity->text(), "Capacity:");
    toollib::SetCurrentLanguage(kLanguage);
    // Each registered control's text id is looked up again in the new language. Capacity gets
    // entry 15, Close gets an empty entry, and Quick format has no block in that language, so it
    // keeps its text.
    w.dlg.ReapplyTexts();
    EXPECT_EQ(w.capacity->text(), QString::fromUtf8("Kapazit\xC3\xA4t:"));
    EXPECT_EQ(w.close->text(), "") << "string 8 is an empty entry of that block";
    EXPECT_EQ(w.quick->text(), "Quick format") << "no block 3 in that language: the text stays";
}

// Deleting a registered widget takes it out of the registry. Layout and re-texting then skip it,
// and Close still lands where it did.
TEST_F(GUIDialogTest, ADestroyedControlIsLeftOutOfTheLayout) {
    MainWindow w;
    w.registerAll();
    delete w.capacity;
    w.dlg.LayoutControls();
    w.dlg.ReapplyTexts();
    EXPECT_EQ(w.dlg.GetControlProperties(1001), nullptr);
    EXPECT_EQ(w.close->geometry(), QRect(185, 366, 75, 24));
}

// Item 8's "1,2" is not three numbers, so that control keeps the platform colour. The platform
// colours are read before OnInitDialog, so the tests compare against what the dialog would change.
TEST_F(GUIDialogTest, PlainControlsTakeTheirColoursInModeTwoAndTheDialogsInModeOne) {
    constexpr int kDoc = 9501;
    testres::add("#23", kDoc, 0, R"(<UserData><Dialog><ID>300</ID><RGBBack>10,20,30</RGBBack>
        <RGBTxt>1,2,3</RGBTxt>
        <P><ID>7</ID><RGBBack>200,100,50</RGBBack><RGBTxt>5,6,7</RGBTxt></P>
        <P><ID>8</ID><RGBBack>1,2</RGBBack></P></Dialog></UserData>)");
    load(kDoc);
    CGUIDialog dlg(300);
    QProgressBar* bar = item<QProgressBar>(dlg, 7, {0, 0, 100, 20});
    QProgressBar* other = item<QProgressBar>(dlg, 8, {0, 30, 100, 20});
    QLabel* unregistered = item<QLabel>(dlg, 9, {0, 60, 100, 20});
    const QColor platformText = unregistered->palette().color(QPalette::WindowText);
    const QColor platformBack = other->palette().color(QPalette::Base);
    dlg.OnInitDialog();
    // A colour packs red in the low byte and blue in the high byte: 10, 20, 30 becomes 0x1E140A.
    EXPECT_EQ(dlg.GetBackColor(), 0x1E140Au);
    EXPECT_EQ(dlg.palette().color(QPalette::Window), QColor(10, 20, 30));
    dlg.RegisterPlainControl(7);
    dlg.RegisterPlainControl(8);
    EXPECT_EQ(dlg.GetControlColourMode(), CGUIDialog::kColourModePlain);
    EXPECT_EQ(bar->palette().color(QPalette::Base), QColor(200, 100, 50));
    EXPECT_EQ(bar->palette().color(QPalette::Text), QColor(5, 6, 7));
    EXPECT_EQ(other->palette().color(QPalette::Base), platformBack);  // malformed: not coloured
    EXPECT_EQ(unregistered->palette().color(QPalette::WindowText), platformText);

    // In dialog mode every child, registered or not, takes the dialog's colours, overriding item
    // 7's own.
    dlg.SetControlColourMode(CGUIDialog::kColourModeDialog);
    EXPECT_EQ(unregistered->palette().color(QPalette::WindowText), QColor(1, 2, 3));
    EXPECT_EQ(bar->palette().color(QPalette::Base), QColor(10, 20, 30));
}

// The dialog takes the bitmap's size. The mask's black rectangle (20 to 99 by 10 to 69) becomes
// the window's shape, built as one rectangle per row, so 60 of them.
TEST_F(GUIDialogTest, BackgroundBitmapAndMaskShapeTheDialog) {
    constexpr int kDoc = 9502, kImage = 9503, kMask = 9504, kNotAnImage = 9505;
    QImage image(120, 80, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QImage mask(120, 80, QImage::Format_RGB32);
    mask.fill(Qt::white);  // the top-left colour is transparent
    for (int y = 10; y < 70; ++y) {
        for (int x = 20; x < 100; ++x) mask.setPixel(x, y, qRgb(0, 0, 0));
    }
    testres::add("#2", kImage, 0, png(image).toStdString());
    testres::add("#2", kMask, 0, png(mask).toStdString());
    testres::add("#2", kNotAnImage, 0, "not an image");
    testres::add("#23", kDoc, 0,
                 "<UserData><Dialog><ID>301</ID><ImageID>" + std::to_string(kImage) +
                     "</ImageID><MaskID>" + std::to_string(kMask) + "</MaskID></Dialog>"
                     "<Dialog><ID>302</ID><ImageID>" + std::to_string(kNotAnImage) +
                     "</ImageID><MaskID>0</MaskID></Dialog></UserData>");
    load(kDoc);

    CGUIDialog shaped(301);
    shaped.resize(300, 300);
    shaped.OnInitDialog();
    EXPECT_EQ(shaped.size(), QSize(120, 80));
    EXPECT_FALSE(shaped.GetBackgroundImage().isNull());
    EXPECT_EQ(shaped.mask(), QRegion(20, 10, 80, 60));
    EXPECT_EQ(shaped.GetRegion().size(), 60u);  // one rectangle per row

    // Image 9505 holds bytes that are not an image, so the size stays 300 x 300, with no
    // background and no mask.
    CGUIDialog plain(302);  // a bitmap that cannot be loaded changes nothing
    plain.resize(300, 300);
    plain.OnInitDialog();
    EXPECT_EQ(plain.size(), QSize(300, 300));
    EXPECT_TRUE(plain.GetBackgroundImage().isNull());
    EXPECT_TRUE(plain.mask().isEmpty());
}

// The keys go to the focused line edit. While swallowing is on, Escape, Return and Enter leave the
// dialog open, and close() returns false. Once it is off, Escape rejects and hides the dialog.
TEST_F(GUIDialogTest, SwallowsEnterEscapeAndCloseWhenAsked) {
    MainWindow w;
    w.registerAll();
    w.dlg.show();
    w.labelEdit->setFocus();
    w.dlg.SetSwallowCloseKeys(true);
    for (int key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter}) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(w.labelEdit, &press);
        EXPECT_TRUE(w.dlg.isVisible()) << key;
    }
    EXPECT_FALSE(w.dlg.close());
    EXPECT_TRUE(w.dlg.isVisible());

    w.dlg.SetSwallowCloseKeys(false);
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(w.labelEdit, &escape);
    EXPECT_FALSE(w.dlg.isVisible());
    EXPECT_EQ(w.dlg.result(), QDialog::Rejected);
}
