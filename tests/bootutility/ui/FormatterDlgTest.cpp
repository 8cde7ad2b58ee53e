// The main window on Qt's offscreen platform: its start state, a key arriving and leaving (the
// key callbacks' side is driven directly, as the SDK's thread does), the format job's reports,
// the refusals that end the program and a second copy's message.
#include <QCoreApplication>
#include <QKeyEvent>
#include <gtest/gtest.h>

#include <thread>

#include "UiFixture.h"
#include "bootutility/ui/FormatterDlg.h"
#include "bootutility/ui/WindowMessages.h"
#include "os/DebugOutput.h"
#include "SimPc.h"
#include "sdk/core/DeviceRecord.h"

using namespace bootutility::ui;
using uitest::KeySettings;

namespace {

constexpr uint64_t kMiB = 1024 * 1024;

// Keys of 256 MiB with firmware 4.30, as the simulated PC holds them.
KeySettings datakite(const char* firmware = "4.30") {
    KeySettings s;
    s.sectorCount = uint32_t(256 * kMiB / 512);
    s.firmware = firmware;
    return s;
}

class FormatterDlgTest : public uitest::UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        pc = std::make_unique<uitest::SimPc>();
        dlg = std::make_unique<CFormatterDlg>();
        answerBoxes(dlg->Messages());
        ASSERT_TRUE(dlg->OnInitDialog());
        dlg->show();
    }
    void TearDown() override {
        dlg.reset();
        pc.reset();
        UiFixture::TearDown();
    }
    // A formatted key at E:.
    std::unique_ptr<uitest::SimPcKey> key(const char* firmware = "4.30", char letter = 'E') {
        return pc->attach(letter, datakite(firmware), true);
    }
    void post(uint32_t message, uint32_t wParam = 0) {
        PostWindowMessage(dlg.get(), message, wParam);
        deliver();
    }
    void deliver() { QCoreApplication::sendPostedEvents(); }
    // The program ended through the OK path.
    bool ended() const { return !dlg->isVisible() && dlg->result() == QDialog::Accepted; }
    std::string title() const { return dlg->windowTitle().toStdString(); }

    std::unique_ptr<uitest::SimPc> pc;
    std::unique_ptr<CFormatterDlg> dlg;
};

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
    // The description's layout: Close 10 from the right and the bottom, Start beside it.
    const QRect close = dlg->CloseButton().geometry(), start = dlg->StartButton().geometry();
    EXPECT_EQ(dlg->width() - close.right() - 1, 10);
    EXPECT_EQ(dlg->height() - close.bottom() - 1, 10);
    EXPECT_EQ(close.left() - start.right() - 1, 10);
    EXPECT_EQ(start.top(), close.top());
    EXPECT_TRUE(shown.empty());
}

TEST_F(FormatterDlgTest, AKeyFillsTheWindowAndItsRemovalClearsIt) {
    auto k = key();
    dlg->CountKeyArrival(k->handle(), true);
    deliver();
    EXPECT_EQ(title(), "Datakite Zuzu Doduzir E:\\");
    EXPECT_EQ(dlg->CapacityEdit().text(), "255 MB") << "the volume, not the raw key";
    EXPECT_EQ(dlg->FileSystemCombo().currentText(), "FAT");
    EXPECT_EQ(dlg->FileSystemCombo().count(), 1);
    EXPECT_EQ(dlg->AllocationCombo().currentText(), "Default allocation size");
    EXPECT_EQ(dlg->FirmwareLabel().text(), "FW: 4.30");
    EXPECT_FALSE(dlg->FirmwareLabel().isHidden());
    EXPECT_TRUE(dlg->StartButton().isEnabled());
    EXPECT_TRUE(dlg->StartButton().IsDefaultButton());
    EXPECT_FALSE(dlg->CloseButton().IsDefaultButton());
    EXPECT_EQ(dlg->AboutBox().GetKey(), k->handle());

    dlg->LabelEdit().SetText("MYKEY");
    dlg->CountKeyRemoval(k->handle());
    deliver();
    EXPECT_EQ(title(), "Datakite Zuzu Doduzir ") << "the trailing blank stays";
    EXPECT_EQ(dlg->CapacityEdit().text(), "");
    EXPECT_EQ(dlg->FileSystemCombo().count(), 0);
    EXPECT_EQ(dlg->AllocationCombo().count(), 0);
    EXPECT_EQ(dlg->FirmwareLabel().text(), "FW:");
    EXPECT_EQ(dlg->LabelEdit().text(), "");
    EXPECT_FALSE(dlg->StartButton().isEnabled());
    EXPECT_TRUE(dlg->CloseButton().IsDefaultButton());
    EXPECT_TRUE(shown.empty());
    EXPECT_FALSE(ended());
}

TEST_F(FormatterDlgTest, OnlyTheCurrentKeysRemovalCounts) {
    auto k = key();
    sdk::DeviceRecord other;
    dlg->CountKeyArrival(k->handle(), true);
    dlg->CountKeyRemoval(sdk::DeviceHandle(&other));
    dlg->CountKeyRemoval(sdk::DeviceHandle());
    deliver();
    EXPECT_EQ(dlg->AcceptedKeys(), 1);
    EXPECT_EQ(dlg->CurrentKey(), k->handle());
    EXPECT_TRUE(dlg->StartButton().isEnabled());
}

TEST_F(FormatterDlgTest, CapacityOfAnUnformattedKeyAndOfAKeyThatDoesNotAnswer) {
    auto blank = pc->attach('G', datakite(), false);  // no file system: no size to tell
    dlg->CountKeyArrival(blank->handle(), true);
    deliver();
    EXPECT_EQ(dlg->CapacityEdit().text(), "Unknown ");
    EXPECT_EQ(title(), "Datakite Zuzu Doduzir G:\\");
    dlg->CountKeyRemoval(blank->handle());
    deliver();

    auto silent = key("4.30", 'H');
    silent->key->failCommand(1);  // the capacity query fails: the field stays empty
    dlg->CountKeyArrival(silent->handle(), true);
    deliver();
    EXPECT_EQ(dlg->CapacityEdit().text(), "");
    EXPECT_EQ(title(), "Datakite Zuzu Doduzir H:\\");
    EXPECT_TRUE(dlg->StartButton().isEnabled());
}

TEST_F(FormatterDlgTest, ASecondKeyIsRefusedOnceAndEndsTheProgram) {
    auto first = key(), second = key("4.30", 'F'), third = key("4.30", 'G');
    dlg->CountKeyArrival(first->handle(), true);
    deliver();
    ASSERT_TRUE(shown.empty());
    dlg->CountKeyArrival(second->handle(), true);
    deliver();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text,
              "This utility is designed to work with only one Datakite. Please leave only one "
              "Datakite plugged in and start this utility again. Press OK to terminate.\n");
    EXPECT_EQ(shown[0].caption, "Error");
    EXPECT_EQ(shown[0].icon, MessageIcon::Error);
    EXPECT_TRUE(ended());
    dlg->CountKeyArrival(third->handle(), true);
    deliver();
    EXPECT_EQ(shown.size(), 1u) << "shown at most once";
}

TEST_F(FormatterDlgTest, AnUnsupportedKeyIsReportedAndEndsTheProgram) {
    os::DebugOutputCapture trace;
    auto refused = key("2.52");
    dlg->CountKeyArrival(refused->handle(), false);
    deliver();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "The connected device is not supported. Please plug-in an Qor Datakite");
    EXPECT_EQ(shown[0].caption, "Unknown device");
    EXPECT_NE(trace.text().find("FormatterDlg(400) : ERROR CFormatterDlg::OnTessarionInsert\n \r\n"),
              std::string::npos);
    EXPECT_TRUE(ended());
    EXPECT_EQ(dlg->AcceptedKeys(), 0);
}

TEST_F(FormatterDlgTest, FormatErrorsShowTheirTextAndSomeEndTheProgram) {
    struct Case {
        uint32_t code;
        const char* starts;  // the text's beginning
        bool ends;
    };
    const Case cases[] = {
        {0, "Failed to format the Datakite.", false},
        {1, "Datakite can boot from the public zone only.", true},
        {2, "The Datakite is write protected.", true},
        {3, "Another application has access to your Datakite.", false},
        {4, "The Zuzu Doduzir can not run from the Datakite.", true},
        {5, "This application does not support the current configuration", true},
        {6, "", false},  // no such code: an empty text
    };
    for (const Case& c : cases) {
        TearDown();  // a fresh window and PC for each code
        SetUp();
        auto k = key();
        dlg->CountKeyArrival(k->handle(), true);
        deliver();
        post(UM_FORMAT_PROGRESS, 30);
        dlg->StartButton().setEnabled(false);
        dlg->CloseButton().setEnabled(false);
        post(UM_FORMAT_ERROR, c.code);
        ASSERT_EQ(shown.size(), 1u) << c.code;
        EXPECT_EQ(shown[0].text.rfind(c.starts, 0), 0u) << c.code << ": " << shown[0].text;
        if (c.code == 6) {
            EXPECT_EQ(shown[0].text, "");
        }
        EXPECT_EQ(shown[0].caption, "Format Error");
        EXPECT_EQ(shown[0].icon, MessageIcon::Error);
        EXPECT_EQ(ended(), c.ends) << c.code;
        EXPECT_TRUE(dlg->StartButton().isEnabled()) << c.code;
        EXPECT_TRUE(dlg->CloseButton().isEnabled()) << c.code;
        EXPECT_EQ(dlg->ProgressBar().value(), 0);
        EXPECT_FALSE(dlg->IsFormatRunning());
        EXPECT_EQ(title(), "Datakite Zuzu Doduzir E:\\") << "the key is still shown";
        shown.clear();
    }
}

TEST_F(FormatterDlgTest, ProgressThenSuccess) {
    auto k = key();
    dlg->CountKeyArrival(k->handle(), true);
    deliver();
    post(UM_FORMAT_PROGRESS, 0x10000 | 42);  // only the low 16 bits are the percentage
    EXPECT_EQ(dlg->ProgressBar().value(), 42);
    dlg->CloseButton().setEnabled(false);
    dlg->Messages().SetAnswerer([&](const ShownMessage& m) {
        EXPECT_EQ(dlg->ProgressBar().value(), 100) << "full while the message shows";
        EXPECT_FALSE(dlg->IsFormatRunning());
        shown.push_back(m);
        return MessageAnswer::Ok;
    });
    post(UM_FORMAT_DONE);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "Your Datakite was formated successfully. ");
    EXPECT_EQ(shown[0].caption, "Format Complete");
    EXPECT_EQ(shown[0].icon, MessageIcon::Information);
    EXPECT_EQ(dlg->ProgressBar().value(), 0);
    EXPECT_TRUE(dlg->CloseButton().isEnabled());
    EXPECT_TRUE(dlg->StartButton().isEnabled());
    EXPECT_FALSE(ended());

    // Done after the key went away: Start stays off.
    dlg->CountKeyRemoval(k->handle());
    deliver();
    post(UM_FORMAT_DONE);
    EXPECT_FALSE(dlg->StartButton().isEnabled());
}

TEST_F(FormatterDlgTest, ASecondCopyIsToldAbout) {
    post(UM_SECOND_INSTANCE);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "The Zuzu Doduzir is already running");
    EXPECT_EQ(shown[0].caption, "Error");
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

TEST_F(FormatterDlgTest, ATwelfthLabelCharacterIsRefused) {
    dlg->LabelEdit().setFocus();
    for (char c : std::string("ABCDEFGHIJKL")) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A + (c - 'A'), Qt::ShiftModifier, QString(c));
        QCoreApplication::sendEvent(&dlg->LabelEdit(), &press);
    }
    EXPECT_EQ(dlg->LabelEdit().text(), "ABCDEFGHIJK");
}

TEST_F(FormatterDlgTest, MakeBootableTogglesAndStaysTwoState) {
    dlg->MakeBootCheck().click();
    EXPECT_FALSE(dlg->MakeBootCheck().GetCheck());
    dlg->MakeBootCheck().click();
    EXPECT_TRUE(dlg->MakeBootCheck().GetCheck());
}

// The key callbacks run on the SDK's thread: the window learns of them through posted messages.
TEST_F(FormatterDlgTest, KeyEventsFromAnotherThreadArriveInOrder) {
    auto k = key();
    std::thread sdkThread([&] {
        dlg->CountKeyArrival(k->handle(), true);
        dlg->CountKeyRemoval(k->handle());
        dlg->CountKeyArrival(k->handle(), true);
    });
    sdkThread.join();
    deliver();
    EXPECT_EQ(dlg->AcceptedKeys(), 1);
    EXPECT_EQ(title(), "Datakite Zuzu Doduzir E:\\");
    EXPECT_TRUE(dlg->StartButton().isEnabled());
}

}  // namespace
