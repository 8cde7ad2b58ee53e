// One copy at a time: the guard across two processes, and a whole start-up that hears of a
// second copy and tells the user.
#include <QTimer>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "UiFixture.h"
#include "bootutility/ui/FormatterApp.h"
#include "bootutility/ui/InstanceGuard.h"
#include "bootutility/ui/WindowMessages.h"
#include "os/DebugOutput.h"
#include "os/ForkedChild.h"
#include "sdk/discovery/SdkInit.h"

using namespace bootutility::ui;

namespace {

// A guard that reports the messages it hears.
class RecordingGuard : public CInstanceGuard {
public:
    // The callback is kept and called with each message number that the base class hands to
    // OnInstanceMessage.
    explicit RecordingGuard(std::function<void(uint32_t)> heard) : heard_(std::move(heard)) {}
    ~RecordingGuard() override { Release(); }

protected:
    void OnInstanceMessage(uint32_t message) override { heard_(message); }

private:
    std::function<void(uint32_t)> heard_;
};

TEST(InstanceGuardTest, ASecondProcessIsTurnedAwayAndTheFirstIsTold) {
    // The first copy runs in a forked child, so the name is held by another process. It reports
    // over the child's channel: 'L' once it holds the name, 'M' when it hears 0x432 and 'X' for
    // any other message.
    zdtest::ForkedChild first([](zdtest::ForkedChild& self) {
        RecordingGuard guard([&self](uint32_t message) { self.send(message == 0x432 ? 'M' : 'X'); });
        // Exit code 1 here makes wait() at the end of the test fail if the child was not the first
        // copy.
        if (guard.Check("Zuzu Doduzir", 0x432) != CInstanceGuard::kFirstCopy) return 1;
        self.send('L');
        // Blocks until the parent sends any byte; the parent sends 'q' once its checks are done.
        self.receive();  // runs until told to end
        return 0;
    });
    // Waiting for 'L' makes sure the child holds the name before this process calls Check.
    ASSERT_EQ(first.receive(), 'L');

    RecordingGuard second([](uint32_t) {});
    EXPECT_EQ(second.Check("Zuzu Doduzir", 0x432), CInstanceGuard::kAnotherCopyRuns);
    // The channel is the instance name with "WndClass" appended; sendToInstance in the next test
    // uses the same form.
    EXPECT_EQ(second.ChannelName(), "Zuzu DoduzirWndClass");
    // The turned-away Check is what delivers 0x432 to the running copy, which answers 'M'.
    EXPECT_EQ(first.receive(), 'M') << "the first copy heard of the second";
    second.Release();

    first.send('q');
    // Exit code 0 comes only from the path that reached 'L' and then got the parent's byte.
    EXPECT_EQ(first.wait(), 0);
    // After the child has exited, its claim is gone, so a fresh guard in this process becomes the
    // first copy.
    RecordingGuard later([](uint32_t) {});
    EXPECT_EQ(later.Check("Zuzu Doduzir", 0x432), CInstanceGuard::kFirstCopy)
        << "a copy started after the first ended runs";
}

TEST(InstanceGuardTest, OnlyTheGuardsOwnMessageIsPassedOn) {
    std::atomic<int> heard{0};
    RecordingGuard guard([&](uint32_t) { ++heard; });
    ASSERT_EQ(guard.Check("Only Once", 0x432), CInstanceGuard::kFirstCopy);
    // A message of another number still reaches the channel and the send succeeds, but the guard
    // does not pass it on.
    EXPECT_TRUE(os::sendToInstance("Only OnceWndClass", 0x999, 60000));
    EXPECT_EQ(heard, 0);
    // Only 0x432, the number given to Check, reaches OnInstanceMessage, so the count goes from 0
    // to 1.
    EXPECT_TRUE(os::sendToInstance("Only OnceWndClass", 0x432, 60000));
    EXPECT_EQ(heard, 1);
}

class FormatterAppTest : public uitest::UiFixture {};

// The real start-up: the guard, the version lines, the SDK, the modal main window. A second copy
// (another guard of the same name, on another thread) makes the window say so.
TEST_F(FormatterAppTest, StartUpAndASecondCopy) {
    // Capture starts before InitInstance, so the version lines written during start-up are caught.
    os::DebugOutputCapture output;
    std::string outputBeforeWindow;
    int secondCopy = 0;
    std::thread starter;
    CFormatterApp app;
    app.SetWindowHook([&](CFormatterDlg& dlg) {
        // Snapshot taken when the window is made, so the version lines must come from start-up
        // before the window.
        outputBeforeWindow = output.text();
        // Boxes are recorded into shown and answered, so the modal window is not blocked by its
        // own message.
        answerBoxes(dlg.Messages());
        // A zero timeout defers the second copy until the window's event loop is running.
        QTimer::singleShot(0, [&] {
            // The second guard checks on its own thread, while the GUI thread stays in the
            // window's loop to take the message.
            starter = std::thread([&] {
                RecordingGuard copy([](uint32_t) {});
                secondCopy = copy.Check(CFormatterApp::kInstanceName, UM_SECOND_INSTANCE);
            });
        });
        // Parented to the dialog, so the timer is destroyed with the window.
        auto* poll = new QTimer(&dlg);
        // The timer outlives this hook: what it counts is its own.
        QObject::connect(poll, &QTimer::timeout, [&dlg, rounds = 0, this]() mutable {
            // Closes the window once a box has been shown, or after 1000 ticks of 10 ms (about 10
            // s), so a lost message cannot hang the test.
            if (!shown.empty() || ++rounds > 1000) dlg.reject();
        });
        poll->start(10);
    });
    EXPECT_FALSE(app.InitInstance()) << "start-up never starts a message loop of its own";
    // Join before reading secondCopy, which the starter thread writes.
    starter.join();
    EXPECT_EQ(app.GetMainWindow(), nullptr);
    EXPECT_TRUE(sdk::SdkStarted());
    // ExitInstance returns 0 and stops the SDK that start-up started.
    EXPECT_EQ(app.ExitInstance(), 0);
    EXPECT_FALSE(sdk::SdkStarted());

    EXPECT_EQ(secondCopy, CInstanceGuard::kAnotherCopyRuns);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "The Zuzu Doduzir is already running");
    EXPECT_EQ(shown[0].caption, "Error");

    const std::string lines = "SKINLIB   version = 1.0.0.5\nTOOLLIB  version = 1.0.0.5\n"
                              "DESKLIB version = 1.0.0.5\nSDK     version = 4.0.0.58\n";
    EXPECT_NE(outputBeforeWindow.find(lines), std::string::npos) << outputBeforeWindow;
}

TEST_F(FormatterAppTest, ASecondCopyEndsSilently) {
    // The test holds the name itself and so plays the running first copy.
    RecordingGuard first([](uint32_t) {});
    ASSERT_EQ(first.Check(CFormatterApp::kInstanceName, UM_SECOND_INSTANCE), CInstanceGuard::kFirstCopy);
    // The turned-away app runs on its own thread with its own capture, so any output it writes is
    // caught there.
    std::thread copy([] {
        os::DebugOutputCapture output;
        CFormatterApp app;
        bool windowMade = false;
        app.SetWindowHook([&](CFormatterDlg&) { windowMade = true; });
        EXPECT_FALSE(app.InitInstance());
        EXPECT_FALSE(windowMade);
        // The turned-away copy shows no window and writes no output at all.
        EXPECT_EQ(output.text(), "") << "not a word from a second copy";
    });
    copy.join();
}

}  // namespace
