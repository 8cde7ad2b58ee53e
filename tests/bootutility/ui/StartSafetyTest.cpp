// Start on the real window and job, with keys plugged and pulled while the boxes are open: the
// key written is the key the warning was answered for, or none at all; the other key keeps every
// byte and never sees a write. A run tells its one outcome when it has ended, and Start does
// nothing until then. Boxes are real and answered from fresh events (BoxDesk).
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <future>

#include "BoxDesk.h"
#include "KeyImage.h"
#include "WindowFixture.h"
#include "bootutility/job/KeyIdentity.h"
#include "common/ScratchFolder.h"
#include "machine/Storage.h"
#include "machine/sim/key/ScsiTypes.h"
#include "machine/sim/storage/SimStorageStack.h"
#include "os/Clock.h"
#include "sdk/core/DeviceRecord.h"
#include "sdk/core/Facade.h"

using namespace bootutility::ui;
using uitest::BoxDesk;
using uitest::SimPc;

namespace {

namespace fs = std::filesystem;

constexpr const char* kOneKeyText =
    "This utility is designed to work with only one Datakite. Please leave only one Datakite "
    "plugged in and start this utility again. Press OK to terminate.\n";
constexpr const char* kVolumeInUseText =
    "Another application has access to your Datakite. Close all open documents and applications "
    "on your Datakite and press Start again.";
constexpr const char* kFailedText =
    "Failed to format the Datakite. Please contact customer support. Press OK to terminate.\n";

std::string bytesOf(const fs::path& file) {
    std::error_code ec;
    std::string bytes(fs::file_size(file, ec), '\0');
    std::ifstream in(file, std::ios::binary);
    in.read(bytes.data(), std::streamsize(bytes.size()));
    return bytes;
}

// A Datakite of 16 MiB on an image file, with the volume a new key carries.
struct TestKey {
    TestKey(const fs::path& file, const std::string& serial) : image(file) {
        uitest::KeySettings settings = uitest::datakite("4.30", serial);
        settings.sectorCount = 16 * uitest::kMiB / 512;
        settings.geometry = {16, 32, 64};
        key = SimPc::key(settings, true, image);
        before = bytesOf(image);
    }
    bool written() const {
        for (const auto& c : key->commandLog())
            if (c.opcode() == machine::sim::scsi::kWrite10) return true;
        return false;
    }
    // Not one write, not one byte changed.
    void expectUntouched() const {
        EXPECT_FALSE(written()) << key->settings().serial << " saw a WRITE(10)";
        EXPECT_TRUE(bytesOf(image) == before) << key->settings().serial << " changed";
    }
    std::string serial() const { return key->settings().serial; }

    fs::path image;
    std::shared_ptr<uitest::SimKey> key;
    std::string before;
    uitest::PluggedDevice plugged;
};

class StartSafetyTest : public uitest::FormatterDlgTest {
protected:
    void SetUp() override {
        FormatterDlgTest::SetUp();
        desk = std::make_unique<BoxDesk>(dlg->Messages());
        first = std::make_unique<TestKey>(folder / "first.img", "DK00000000000001");
        second = std::make_unique<TestKey>(folder / "second.img", "DK00000000000002");
        first->plugged = pc->plug(first->key, 'E');
        ASSERT_TRUE(pumpUntil([&] { return keyShown(); }));
    }
    void TearDown() override {
        desk.reset();
        FormatterDlgTest::TearDown();
    }
    std::string currentSerial() const {
        const sdk::DeviceHandle key = dlg->CurrentKey();
        return key ? key.Record()->Serial() : std::string();
    }
    // The window shows this key under E:.
    bool showing(const TestKey& key) const {
        return currentSerial() == key.serial() && title().ends_with("E:\\");
    }
    bool resultHandled() const { return !dlg->IsFormatting() && !dlg->Job()->IsRunning(); }
    std::string label() const { return dlg->LabelEdit().GetText(); }
    size_t lockRequests() const {
        size_t n = 0;
        for (const auto& r : pc->machine().storageStack().requestLog().entries())
            n += r.code == machine::kFsctlLockVolume;
        return n;
    }

    zdtest::ScratchFolder folder;
    // Made afresh for each start of the window.
    std::unique_ptr<TestKey> first, second;
    std::unique_ptr<BoxDesk> desk;
};

// A second key arrives while the warning is open: the one-Datakite message ends the program,
// the warning goes with it, and neither key is written, whether the warning is left to the
// program or also answered OK.
class SecondKeyWhileWarningTest : public StartSafetyTest,
                                  public ::testing::WithParamInterface<bool> {};

TEST_P(SecondKeyWhileWarningTest, EndsTheProgramUnformatted) {
    const bool answerWarningToo = GetParam();
    desk->then([&](QMessageBox& warning) {
        second->plugged = pc->plug(second->key, 'F');
        if (!answerWarningToo) return;
        ASSERT_TRUE(pumpUntil([&] { return ended(); }));  // the message came and was answered
        BoxDesk::press(warning, QMessageBox::Ok);
    });
    desk->then(BoxDesk::answer(QMessageBox::Ok));  // the one-Datakite message
    dlg->StartButton().click();
    ASSERT_EQ(desk->shown().size(), 2u);
    EXPECT_EQ(desk->shown()[0].caption, "Format Warning");
    EXPECT_EQ(desk->shown()[1].text, kOneKeyText);
    EXPECT_EQ(desk->open(), 0) << "the warning is closed with the program";
    EXPECT_TRUE(ended());
    settle();
    EXPECT_EQ(desk->shown().size(), 2u);
    EXPECT_FALSE(dlg->Job()->IsRunning());
    first->expectUntouched();
    second->expectUntouched();
    pc->unplug(second->plugged);
}

INSTANTIATE_TEST_SUITE_P(StartSafety, SecondKeyWhileWarningTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "AnsweredOkAsWell" : "LeftOpen");
                         });

// The key is pulled while the warning is open and another takes its drive letter. The OK meant
// the first key, so nothing is formatted; the warning is asked again about the key now shown,
// with the label that was typed. Cancel leaves both keys whole; OK formats the new key with the
// label, and only it.
class KeyInTheConfirmedKeysPlaceTest : public StartSafetyTest,
                                       public ::testing::WithParamInterface<bool> {};

TEST_P(KeyInTheConfirmedKeysPlaceTest, IsAskedAboutAnew) {
    const bool secondOk = GetParam();
    uitest::type(dlg->LabelEdit(), "MY LABEL");
    desk->then([&](QMessageBox& warning) {
        pc->unplug(first->plugged);
        ASSERT_TRUE(pumpUntil([&] { return dlg->AcceptedKeys() == 0; }));
        second->plugged = pc->plug(second->key, 'E');
        ASSERT_TRUE(pumpUntil([&] { return showing(*second); }));
        BoxDesk::press(warning, QMessageBox::Ok);
    });
    desk->then([&](QMessageBox& again) {
        EXPECT_EQ(label(), "MY LABEL") << "the label typed is still there";
        EXPECT_FALSE(dlg->StartButton().isEnabled());
        EXPECT_FALSE(second->written());
        BoxDesk::press(again, secondOk ? QMessageBox::Ok : QMessageBox::Cancel);
    });
    dlg->StartButton().click();
    ASSERT_GE(desk->shown().size(), 2u);
    EXPECT_EQ(desk->shown()[1].caption, "Format Warning");
    first->expectUntouched();
    if (!secondOk) {
        settle();
        EXPECT_EQ(desk->shown().size(), 2u);
        second->expectUntouched();
        EXPECT_EQ(label(), "MY LABEL");
        EXPECT_TRUE(dlg->StartButton().isEnabled());
        return;
    }
    ASSERT_TRUE(pumpUntil([&] { return resultHandled() && desk->shown().size() == 3; }));
    EXPECT_EQ(desk->shown()[2].caption, "Format Complete");
    EXPECT_TRUE(second->written());
    if (!jobtest::haveFatTools()) GTEST_SKIP() << "fsck.fat and mtools are not installed";
    EXPECT_EQ(jobtest::KeyImage(second->image).mtoolsLabel(), "MY LABEL");
}

INSTANTIATE_TEST_SUITE_P(StartSafety, KeyInTheConfirmedKeysPlaceTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "Ok" : "Cancel");
                         });

// The key is pulled while the warning is open and none comes back: OK formats nothing and says
// the format failed.
TEST_F(StartSafetyTest, AKeyGoneWhenTheWarningIsAnsweredIsNotFormatted) {
    desk->then([&](QMessageBox& warning) {
        pc->unplug(first->plugged);
        ASSERT_TRUE(pumpUntil([&] { return dlg->AcceptedKeys() == 0; }));
        BoxDesk::press(warning, QMessageBox::Ok);
    });
    dlg->StartButton().click();
    ASSERT_TRUE(pumpUntil([&] { return resultHandled() && desk->shown().size() == 2; }));
    EXPECT_EQ(desk->shown()[1].text, kFailedText);
    EXPECT_FALSE(dlg->Job()->IsRunning());
    first->expectUntouched();
}

// The warning was answered for the key, the run has begun, and only then is the key swapped for
// another at the same drive letter: the job looks again before the engine opens the drive, and
// writes nothing.
TEST_F(StartSafetyTest, AKeySwappedAfterTheHandOverIsNotWritten) {
    const sdk::DeviceHandle confirmed = dlg->CurrentKey();
    uitest::SeenKeys seen;
    // Before the first call to the engine, on the job's thread; the run waits for the swap.
    dlg->Job()->SetRequestAdjuster([&](sdk::FormatRequest&) {
        pc->unplug(first->plugged);
        second->plugged = pc->plug(second->key, 'E');
        while (!seen.seen(second->serial()) || sdk::GetDeviceStatus(confirmed) == 0)
            os::sleepMs(10);
    });
    dlg->StartButton().click();
    ASSERT_TRUE(pumpUntil([&] { return resultHandled() && desk->shown().size() == 2; }));
    EXPECT_EQ(desk->shown()[1].text, kFailedText);
    first->expectUntouched();
    second->expectUntouched();
}

// Another program holds the volume open all through the run: the six calls are made, then one
// box says so, once the run has ended. Start pressed meanwhile does nothing; after the box
// nothing more is written; once the other program lets go, Start formats the key, as the box
// says.
TEST_F(StartSafetyTest, AVolumeInUseEndsTheRunWithOneOutcomeAndStartWaitsForIt) {
    auto& stack = pc->machine().storageStack();
    const uint32_t hold = stack.holdVolumeOpen('E');
    ASSERT_NE(hold, 0u);
    std::promise<void> pressed;
    std::shared_future<void> pressedMeanwhile = pressed.get_future().share();
    std::atomic<bool> running{false};
    // The run waits at its start until Start has been pressed again.
    dlg->Job()->SetRequestAdjuster([&running, pressedMeanwhile](sdk::FormatRequest&) {
        running = true;
        pressedMeanwhile.wait();
    });
    desk->then(BoxDesk::answer(QMessageBox::Ok));  // the warning
    desk->then([&](QMessageBox& box) {
        EXPECT_FALSE(dlg->Job()->IsRunning()) << "told before the run had ended";
        EXPECT_EQ(lockRequests(), 6u);
        BoxDesk::press(box, QMessageBox::Ok);
    });
    dlg->StartButton().click();
    const bool started = pumpUntil([&] { return running.load(); });
    EXPECT_TRUE(started);
    EXPECT_FALSE(dlg->StartButton().isEnabled());
    dlg->StartButton().click();
    EXPECT_EQ(desk->shown().size(), 1u) << "no second warning";
    pressed.set_value();
    ASSERT_TRUE(started);
    ASSERT_TRUE(pumpUntil([&] { return resultHandled() && desk->shown().size() == 2; }));
    EXPECT_EQ(desk->shown()[1].text, kVolumeInUseText);
    EXPECT_TRUE(dlg->StartButton().isEnabled());

    stack.releaseVolumeHold(hold);
    settle();
    EXPECT_EQ(desk->shown().size(), 2u) << "one outcome";
    EXPECT_EQ(lockRequests(), 6u);
    first->expectUntouched();

    dlg->Job()->SetRequestAdjuster({});
    desk->then(BoxDesk::answer(QMessageBox::Ok));
    dlg->StartButton().click();
    ASSERT_TRUE(pumpUntil([&] { return resultHandled() && desk->shown().size() == 4; }));
    EXPECT_EQ(desk->shown()[3].caption, "Format Complete");
    EXPECT_TRUE(first->written());
}

}  // namespace
