// The main window on Qt's offscreen platform, on a simulated PC: keys are plugged in and pulled
// out, discovery finds them and the window's own listener tells the window (Start and the format
// are in FormatTest.cpp). Its start state, a key arriving and leaving, the refusals that end the
// program, devices that are not ours, the label's rules, the second copy's message and Close.
#include <QScreen>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "WindowFixture.h"
#include "common/HeldTime.h"
#include "bootutility/ui/WindowMessages.h"

using namespace bootutility::ui;
using uitest::datakite;
using uitest::FormatterDlgTest;
using uitest::KeySettings;
using uitest::SeenKeys;
using uitest::SimPc;

namespace {

TEST_F(FormatterDlgTest, StartsWithoutAKey) {
    EXPECT_EQ(title(), "Datakite Zuzu Doduzir");
    EXPECT_EQ(dlg->OptionsFrame().title(), "Format option");
    EXPECT_FALSE(dlg->StartButton().isEnabled());
    EXPECT_TRUE(dlg->CloseButton().isEnabled());
    EXPECT_TRUE(dlg->CloseButton().IsDefaultButton());
    EXPECT_TRUE(dlg->QuickFormatCheck().GetCheck());
    EXPECT_TRUE(dlg->MakeBootCheck().GetCheck());
    EXPECT_EQ(dlg->ProgressBar().minimum(), 0);
    EXPECT_EQ(dlg->ProgressBar().maximum(), 100);
    EXPECT_EQ(dlg->ProgressBar().value(), 0);
    EXPECT_TRUE(dlg->FirmwareLabel().isHidden()) << "shown once a firmware version is known";
    EXPECT_EQ(dlg->StartButton().text(), "Start");
    EXPECT_EQ(dlg->CloseButton().text(), "Close");
    EXPECT_EQ(dlg->MakeBootCheck().text(), "Make Datakite a startup disk");
    EXPECT_EQ(dlg->LabelEdit().maxLength(), 11);
    EXPECT_TRUE(dlg->CapacityEdit().isReadOnly());
    EXPECT_EQ(dlg->AllowedVendor(), "Qor");
    EXPECT_EQ(dlg->AllowedProduct(), "Datakite");
    EXPECT_EQ(dlg->DefaultLabel(), "");
    EXPECT_NE(dlg->LanguageMenuBar(), nullptr);
    EXPECT_NE(dlg->Job(), nullptr);
    // The description's layout: Close 10 from the right and the bottom, Start beside it.
    const QRect close = dlg->CloseButton().geometry(), start = dlg->StartButton().geometry();
    EXPECT_EQ(dlg->width() - close.right() - 1, 10);
    EXPECT_EQ(dlg->height() - close.bottom() - 1, 10);
    EXPECT_EQ(close.left() - start.right() - 1, 10);
    EXPECT_EQ(start.top(), close.top());
    EXPECT_TRUE(shown.empty());
}

TEST_F(FormatterDlgTest, AKeyFillsTheWindowAndItsRemovalClearsIt) {
    // The key's interface follows its volume after a pause; time moves only while this thread
    // and the poll thread both sleep, so the two are announced in the same order on a loaded
    // machine as on an idle one (the capacity is asked through the interface).
    zdtest::HeldTime time;
    time.drive(2);
    auto plugged = plugDatakite();
    ASSERT_TRUE(pumpUntil([&] { return keyShown(); }));
    EXPECT_EQ(title(), "Datakite Zuzu Doduzir E:\\");
    EXPECT_EQ(dlg->CapacityEdit().text(), "255 MB") << "the volume, not the raw key";
    EXPECT_EQ(dlg->FileSystemCombo().currentText(), "FAT");
    EXPECT_EQ(dlg->FileSystemCombo().count(), 1);
    EXPECT_EQ(dlg->AllocationCombo().currentText(), "Default allocation size");
    EXPECT_EQ(dlg->FirmwareLabel().text(), "FW: 4.30");
    EXPECT_FALSE(dlg->FirmwareLabel().isHidden());
    EXPECT_TRUE(dlg->StartButton().IsDefaultButton());
    EXPECT_FALSE(dlg->CloseButton().IsDefaultButton());
    EXPECT_EQ(dlg->AcceptedKeys(), 1);
    EXPECT_EQ(dlg->AboutBox().GetKey(), dlg->CurrentKey());

    dlg->LabelEdit().SetText("MYKEY");
    pc->unplug(plugged);
    ASSERT_TRUE(pumpUntil([&] { return !keyShown(); }));
    EXPECT_EQ(title(), "Datakite Zuzu Doduzir ") << "the trailing blank stays";
    EXPECT_EQ(dlg->CapacityEdit().text(), "");
    EXPECT_EQ(dlg->FileSystemCombo().count(), 0);
    EXPECT_EQ(dlg->AllocationCombo().count(), 0);
    EXPECT_EQ(dlg->FirmwareLabel().text(), "FW:");
    EXPECT_EQ(dlg->LabelEdit().text(), "");
    EXPECT_TRUE(dlg->CloseButton().IsDefaultButton());
    EXPECT_EQ(dlg->AcceptedKeys(), 0);
    EXPECT_FALSE(dlg->CurrentKey());
    EXPECT_TRUE(shown.empty());
    EXPECT_FALSE(ended());

    // Back again, at another letter.
    pc->plug(plugged.key, 'G');
    ASSERT_TRUE(pumpUntil([&] { return keyShown(); }));
    EXPECT_EQ(title(), "Datakite Zuzu Doduzir G:\\");
}

TEST_F(FormatterDlgTest, AKeyPresentBeforeTheWindowIsFoundAtOnce) {
    dlg.reset();
    auto plugged = plugDatakite();
    dlg = std::make_unique<CFormatterDlg>();
    answerBoxes(dlg->Messages());
    dlg->OnInitDialog();
    dlg->show();
    ASSERT_TRUE(pumpUntil([&] { return keyShown(); }));
    EXPECT_EQ(title(), "Datakite Zuzu Doduzir E:\\");
}

TEST_F(FormatterDlgTest, AKeyWithoutAVolumeTheSystemCanSizeShowsUnknownCapacity) {
    pc->plug(SimPc::key(datakite(), /*factory=*/false));
    ASSERT_TRUE(pumpUntil([&] { return keyShown(); }));
    EXPECT_EQ(dlg->CapacityEdit().text(), "Unknown ");
}

TEST_F(FormatterDlgTest, ASecondKeyIsRefusedOnceAndEndsTheProgram) {
    plugDatakite();
    ASSERT_TRUE(pumpUntil([&] { return keyShown(); }));
    ASSERT_TRUE(shown.empty());
    plugDatakite("4.30", 'F', "DK0123456789AB02");
    ASSERT_TRUE(pumpUntil([&] { return ended(); }));
    plugDatakite("4.30", 'G', "DK0123456789AB03");
    settle();
    ASSERT_EQ(shown.size(), 1u) << "shown at most once";
    EXPECT_EQ(shown[0].text,
              "This utility is designed to work with only one Datakite. Please leave only one "
              "Datakite plugged in and start this utility again. Press OK to terminate.\n");
    EXPECT_EQ(shown[0].caption, "Error");
    EXPECT_EQ(shown[0].icon, MessageIcon::Error);
}

TEST_F(FormatterDlgTest, AnUnsupportedFirmwareIsReportedAndEndsTheProgram) {
    plugDatakite("2.52");
    ASSERT_TRUE(pumpUntil([&] { return ended(); }));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text,
              "The connected device is not supported. Please plug-in an Qor Datakite");
    EXPECT_EQ(shown[0].caption, "Unknown device");
    EXPECT_EQ(shown[0].icon, MessageIcon::Error);
    const std::string trace = "FormatterDlg(400) : ERROR CFormatterDlg::OnTessarionInsert\n \r\n";
    EXPECT_NE(pc->output().find(trace), std::string::npos);
    EXPECT_EQ(dlg->AcceptedKeys(), 0);
    EXPECT_EQ(title(), "Datakite Zuzu Doduzir") << "never shown";
}

// Another maker's stick and a mouse never reach the window; a key of our family sold under
// another name reaches it and is passed over without a word.
TEST_F(FormatterDlgTest, DevicesThatAreNotOursAreIgnored) {
    SeenKeys sdkSaw;
    auto stick = machine::sim::SimPlugBoard::foreignStickSettings();
    pc->plug(SimPc::key(stick), 'F', /*interface=*/false);
    pc->plugMouse();
    KeySettings rebranded = datakite("4.30", "OEM0000000000001");
    rebranded.inquiryVendor = "Acme";
    rebranded.inquiryProduct = "Pocket Drive";
    pc->plug(SimPc::key(rebranded), 'G');
    ASSERT_TRUE(pumpUntil([&] { return sdkSaw.seen("OEM0000000000001"); }));
    settle();
    EXPECT_TRUE(shown.empty());
    EXPECT_FALSE(keyShown());
    EXPECT_EQ(dlg->AcceptedKeys(), 0);
    EXPECT_EQ(title(), "Datakite Zuzu Doduzir");

    plugDatakite();
    ASSERT_TRUE(pumpUntil([&] { return keyShown(); }));
    EXPECT_TRUE(shown.empty()) << "ours is the only one";
}

// Windows made and destroyed while a key comes and goes on another thread: a window's end waits
// for a key callback in flight and no callback reaches it afterwards (the sanitizers watch).
TEST_F(FormatterDlgTest, WindowsComeAndGoWhileAKeyComesAndGoes) {
    std::atomic<bool> stop{false};
    auto key = SimPc::key(datakite());
    std::thread hands([&] {
        while (!stop) {
            auto plugged = pc->plug(key);
            os::sleepMs(150);
            pc->unplug(plugged);
            os::sleepMs(150);
        }
    });
    for (int i = 0; i < 12; ++i) {
        dlg = std::make_unique<CFormatterDlg>();
        answerBoxes(dlg->Messages());
        dlg->OnInitDialog();
        dlg->show();
        pumpFor(100 + 40 * i);
    }
    stop = true;
    hands.join();
    EXPECT_TRUE(shown.empty());
    auto plugged = pc->plug(key);
    ASSERT_TRUE(pumpUntil([&] { return keyShown(); })) << "the last window still listens";
}

// The window stays above other programs' windows, centred, while the box is open, and goes
// back among them, centred, when it is answered.
TEST_F(FormatterDlgTest, ASecondCopyIsToldAbout) {
    const auto onTop = [this] { return dlg->windowFlags().testFlag(Qt::WindowStaysOnTopHint); };
    const auto centred = [this] {
        return dlg->frameGeometry().center() == dlg->screen()->availableGeometry().center();
    };
    dlg->move(dlg->pos() + QPoint(37, 23));
    const QSize size = dlg->size();
    bool onTopDuringBox = false, centredDuringBox = false, visibleDuringBox = false;
    dlg->Messages().SetAnswerer([&](const ShownMessage& m) {
        shown.push_back(m);
        onTopDuringBox = onTop();
        centredDuringBox = centred();
        visibleDuringBox = dlg->isVisible();
        return MessageAnswer::Ok;
    });
    ASSERT_FALSE(onTop());
    PostWindowMessage(dlg.get(), UM_SECOND_INSTANCE);
    ASSERT_TRUE(pumpUntil([&] { return !shown.empty(); }));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "The Zuzu Doduzir is already running");
    EXPECT_EQ(shown[0].caption, "Error");
    EXPECT_EQ(shown[0].icon, MessageIcon::Error);
    EXPECT_TRUE(onTopDuringBox);
    EXPECT_TRUE(centredDuringBox);
    EXPECT_TRUE(visibleDuringBox);
    EXPECT_FALSE(onTop());
    EXPECT_TRUE(centred());
    EXPECT_EQ(dlg->size(), size);
    EXPECT_FALSE(ended());
    EXPECT_TRUE(dlg->isVisible());
}

TEST_F(FormatterDlgTest, CloseEndsTheRunUnlessItIsDisabled) {
    dlg->CloseButton().setEnabled(false);  // as during a format
    dlg->reject();
    EXPECT_TRUE(dlg->isVisible());
    dlg->CloseButton().setEnabled(true);
    dlg->CloseButton().click();
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(dlg->result(), QDialog::Rejected);
}

TEST_F(FormatterDlgTest, MakeBootableTogglesAndStaysTwoState) {
    dlg->MakeBootCheck().click();
    EXPECT_FALSE(dlg->MakeBootCheck().GetCheck());
    dlg->MakeBootCheck().click();
    EXPECT_TRUE(dlg->MakeBootCheck().GetCheck());
}

// The window's answer to a code no job sends: an empty text, and the program stays.
TEST_F(FormatterDlgTest, AnUnknownFormatErrorCodeShowsAnEmptyText) {
    PostWindowMessage(dlg.get(), UM_FORMAT_ERROR, 6);
    ASSERT_TRUE(pumpUntil([&] { return !shown.empty(); }));
    EXPECT_EQ(shown[0].text, "");
    EXPECT_EQ(shown[0].caption, "Format Error");
    EXPECT_FALSE(ended());
}

TEST_F(FormatterDlgTest, ATwelfthLabelCharacterIsRefused) {
    uitest::type(dlg->LabelEdit(), "ABCDEFGHIJKL");
    EXPECT_EQ(dlg->LabelEdit().text(), "ABCDEFGHIJK");
    EXPECT_TRUE(shown.empty());
}

TEST_F(FormatterDlgTest, AnInvalidLabelCharacterClearsTheLabelWithAMessage) {
    uitest::type(dlg->LabelEdit(), "AB");
    EXPECT_TRUE(shown.empty());
    uitest::type(dlg->LabelEdit(), ".");
    ASSERT_EQ(shown.size(), 1u) << "as soon as the full stop is typed, and once";
    EXPECT_EQ(shown[0].text, "The following characters cannot be used *\\\":;|\\/=+?><[].,");
    EXPECT_EQ(shown[0].caption, "Label Error");
    EXPECT_EQ(shown[0].icon, MessageIcon::Error);
    EXPECT_EQ(dlg->LabelEdit().text(), "") << "the whole label goes";

    // Set rather than typed, and a character DOS's code page cannot hold: it is named.
    dlg->LabelEdit().SetText("KEY\xE2\x82\xAC");  // the euro sign
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1].text, "The character \"\xE2\x82\xAC\" cannot be used: the Datakite's labels use "
                             "code page 850, which does not hold it.");
    EXPECT_EQ(shown[1].caption, "Label Error");
    EXPECT_EQ(dlg->LabelEdit().text(), "");
    dlg->LabelEdit().SetText("DATA KITE");
    EXPECT_EQ(shown.size(), 2u);
    EXPECT_EQ(dlg->LabelEdit().text(), "DATA KITE");
}

}  // namespace
