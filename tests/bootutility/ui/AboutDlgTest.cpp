// The About box: the program's version, the key's firmware cut after four characters, and the
// firmware following the key while the box is open.
#include <QCoreApplication>
#include <QTimer>
#include <gtest/gtest.h>

#include "UiFixture.h"
#include "WindowFixture.h"
#include "bootutility/ui/AboutDlg.h"
#include "bootutility/ui/FormatterDlg.h"
#include "bootutility/ui/WindowMessages.h"
#include "sdk/core/DeviceRecord.h"
#include "skinlib/GUILayout.h"
#include "skinlib/GUILayoutFlags.h"

using namespace bootutility::ui;
using uitest::SimPc;

namespace {

class AboutDlgTest : public uitest::UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        toollib::GetUIDocument();
        ASSERT_TRUE(toollib::LoadUIDocument(toollib::kUIDocumentResourceId));
        toollib::SetCurrentLanguage(1033);
        key.SetFirmware(sdk::FirmwareVersion::Parse("4.30A"));
        key.SetDrive(4);
        key.SetStatus(sdk::kStatusConnected);
    }
    sdk::DeviceRecord key;
};

TEST_F(AboutDlgTest, WithoutAKey) {
    CAboutDlg about;
    about.OnInitDialog();
    EXPECT_EQ(about.FirmwareShown(), "No device detected");
    EXPECT_EQ(about.VersionShown(), "1.0.6.27") << "the program's own version record";
    EXPECT_EQ(about.windowTitle(), "Datakite Zuzu Doduzir");
}

TEST_F(AboutDlgTest, TheFirmwareIsCutAfterFourCharacters) {
    const std::pair<sdk::FirmwareVersion, const char*> cases[] = {
        {{4.3, 'A'}, "4.30"}, {{4.3, 0}, "4.30"}, {{2.51, 0}, "2.51"}, {{12.5, 'C'}, "12.5"},
        {{2.123456, 'B'}, ""},  // "2.12346B" does not fit the 8-byte buffer: nothing shows
    };
    for (const auto& [firmware, shown] : cases) {
        key.SetFirmware(firmware);
        CAboutDlg about;
        about.SetKey(sdk::DeviceHandle(&key));
        about.OnInitDialog();
        EXPECT_EQ(about.FirmwareShown().toStdString(), shown) << firmware.Text();
    }
}

// The description anchors the about text left, right and top, 40 from the left, 10 from the top
// and 0 from the right: its words wrap at the box's right edge, in the label's whole width.
TEST_F(AboutDlgTest, TheAboutTextRunsToTheBoxsRightEdge) {
    CAboutDlg about;
    about.OnInitDialog();
    const QWidget* text = about.GetDlgItem(CAboutDlg::IDC_ABOUT_TXT);
    ASSERT_NE(text, nullptr);
    const QRect placed = text->geometry();
    const skinlib::GUIRect expected = skinlib::LayoutAnchored(
        {placed.left(), placed.top(), placed.right() + 1, placed.bottom() + 1},
        {0, 0, about.width(), about.height()},
        skinlib::kAnchorLeft | skinlib::kAnchorRight | skinlib::kAnchorTop, {40, 10, 0, 0});
    EXPECT_EQ(placed.left(), expected.left);
    EXPECT_EQ(placed.top(), expected.top);
    EXPECT_EQ(placed.right() + 1, expected.right);
    EXPECT_EQ(placed.right() + 1, about.width());
    EXPECT_EQ(text->contentsRect(), text->rect()) << "no margin inside the label either";
}

TEST_F(AboutDlgTest, TheOpenBoxFollowsTheKey) {
    CAboutDlg about;
    about.OnInitDialog();
    about.show();
    about.SetKey(sdk::DeviceHandle(&key));
    PostWindowMessage(&about, UM_KEY_CHANGED);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(about.FirmwareShown(), "4.30");
    PostWindowMessage(&about, UM_KEY_REMOVED);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(about.FirmwareShown(), "No device detected");
    about.done(QDialog::Accepted);
    EXPECT_FALSE(about.GetKey()) << "the box forgets the key when it closes";
}

// Opened from the main window on a simulated PC: the key plugged in or pulled out while the box
// is open shows at once.
using AboutBoxOfTheWindowTest = uitest::FormatterDlgTest;

TEST_F(AboutBoxOfTheWindowTest, FollowsTheKeyWhileOpen) {
    std::vector<QString> seen;
    uitest::PluggedDevice plugged;
    const auto firmwareShows = [&](const QString& text) {
        return pumpUntil([&] { return dlg->AboutBox().FirmwareShown() == text; });
    };
    QTimer::singleShot(0, [&] {
        seen.push_back(dlg->AboutBox().FirmwareShown());
        plugged = pc->plug(SimPc::key(uitest::datakite("4.30")));
        if (firmwareShows("4.30")) seen.push_back(dlg->AboutBox().FirmwareShown());
        dlg->AboutBox().accept();
    });
    dlg->OnCommand(CFormatterDlg::kAboutCommand);
    EXPECT_EQ(seen, (std::vector<QString>{"No device detected", "4.30"}));
    ASSERT_TRUE(pumpUntil([&] { return keyShown(); }));

    seen.clear();
    QTimer::singleShot(0, [&] {
        seen.push_back(dlg->AboutBox().FirmwareShown());
        pc->unplug(plugged);
        if (firmwareShows("No device detected")) seen.push_back(dlg->AboutBox().FirmwareShown());
        dlg->AboutBox().accept();
    });
    dlg->OnCommand(CFormatterDlg::kAboutCommand);
    EXPECT_EQ(seen, (std::vector<QString>{"4.30", "No device detected"}));
    EXPECT_FALSE(dlg->AboutBox().GetKey()) << "the box forgets the key when it closes";
}

}  // namespace
