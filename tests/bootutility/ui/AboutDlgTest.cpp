// The About box: the program's version, the key's firmware cut after four characters, and the
// firmware following the key while the box is open.
#include <QCoreApplication>
#include <QTimer>
#include <gtest/gtest.h>

#include "UiFixture.h"
#include "bootutility/ui/AboutDlg.h"
#include "bootutility/ui/FormatterDlg.h"
#include "bootutility/ui/WindowMessages.h"
#include "sdk/core/DeviceRecord.h"

using namespace bootutility::ui;

namespace {

class AboutDlgTest : public uitest::UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        toollib::GetUIDocument();
        ASSERT_TRUE(toollib::LoadUIDocument(toollib::kUIDocumentResourceId));
        skinlib::SetCurrentLanguage(1033);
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

TEST_F(AboutDlgTest, TheMainWindowOpensItWithItsKeyAndKeepsItInformed) {
    CFormatterDlg dlg;
    answerBoxes(dlg.Messages());
    dlg.OnInitDialog();
    dlg.show();
    dlg.CountKeyArrival(sdk::DeviceHandle(&key), true);
    QCoreApplication::sendPostedEvents();

    std::vector<QString> seen;
    QTimer::singleShot(0, [&] {
        seen.push_back(dlg.AboutBox().FirmwareShown());
        dlg.CountKeyRemoval(sdk::DeviceHandle(&key));  // unplugged while the box is open
        QCoreApplication::sendPostedEvents();  // the window's message, which posts the box's
        QCoreApplication::sendPostedEvents();
        seen.push_back(dlg.AboutBox().FirmwareShown());
        dlg.AboutBox().accept();
    });
    dlg.OnCommand(CFormatterDlg::kAboutCommand);
    EXPECT_EQ(seen, (std::vector<QString>{"4.30", "No device detected"}));

    // A key whose status is not "connected" is no key for the box.
    key.SetStatus(sdk::kStatusNoDevice);
    dlg.CountKeyArrival(sdk::DeviceHandle(&key), true);
    QCoreApplication::sendPostedEvents();
    QTimer::singleShot(0, [&] {
        seen.push_back(dlg.AboutBox().FirmwareShown());
        dlg.AboutBox().accept();
    });
    dlg.OnCommand(CFormatterDlg::kAboutCommand);
    EXPECT_EQ(seen.back(), "No device detected");
}

}  // namespace
