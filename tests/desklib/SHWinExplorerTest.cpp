// Turning the shell's windows away from the key's drive before a format.
#include <gtest/gtest.h>

#include <stdexcept>

#include "SimPC.h"
#include "desklib/SHWinExplorer.h"
#include "os/Clock.h"
#include "os/DebugOutput.h"

using namespace desklib;
using machine::sim::SimExplorerWindow;

namespace {

using Message = SimExplorerWindow::Message;

// The messages a closed window is expected to receive, in this order.
const std::vector<Message> kClosed = {
    {machine::kWmClose, 0, 0}, {machine::kWmQuit, 0, 0}, {machine::kWmSysCommand, 0xF060, 0}};

// Exactly one navigation is expected, to this fixed target with these flags and the top frame, and
// no message is posted: the window stays open but is turned away.
void expectNavigatedToMyComputer(const SimExplorerWindow& w) {
    const auto navigations = w.navigations();
    ASSERT_EQ(navigations.size(), 1u);
    const auto& n = navigations[0];
    EXPECT_EQ(n.url, "file:///::%7B20D04FE0-3AEA-1069-A2D8-08002B30309D%7D");
    EXPECT_EQ(n.flags, 46);
    EXPECT_EQ(n.targetFrame, "_TOP");
    EXPECT_TRUE(w.messages().empty());
}

}  // namespace

// On XP the first window showing the drive is navigated away and every later one is closed, while
// windows on other drives are left alone.
TEST(SHWinExplorer, TheFirstWindowGoesToMyComputerTheSecondIsClosed) {
    SimPC m(machine::sim::Family::WinXP);
    auto first = m.shell().addExplorerWindow("file:///E:/");
    auto other = m.shell().addExplorerWindow("file:///C:/Windows");
    auto second = m.shell().addExplorerWindow("file:///E:/DOCS");
    // ReleaseDrive returns 1 in every test here, whatever it did to the windows.
    EXPECT_EQ(SHWinExplorer::ReleaseDrive('E'), 1);
    expectNavigatedToMyComputer(*first);
    EXPECT_TRUE(second->navigations().empty());
    EXPECT_EQ(second->messages(), kClosed);
    EXPECT_TRUE(other->navigations().empty());
    EXPECT_TRUE(other->messages().empty());
    EXPECT_EQ(m.shell().count(), 2);  // the closed one is gone
}

// On this family no window is navigated; each one showing the drive is closed.
TEST(SHWinExplorer, OnWindows98SecondEditionEveryWindowIsClosed) {
    SimPC m(machine::sim::Family::Win98SE);
    auto first = m.shell().addExplorerWindow("file:///F:/");
    auto second = m.shell().addExplorerWindow("file:///F:/x");
    EXPECT_EQ(SHWinExplorer::ReleaseDrive('F'), 1);
    EXPECT_TRUE(first->navigations().empty());
    EXPECT_EQ(first->messages(), kClosed);
    EXPECT_EQ(second->messages(), kClosed);
}

// Matching searches for the letter and a colon anywhere in the location, so a web address or a
// nested path counts. The first such window is still the one navigated.
TEST(SHWinExplorer, ALocationThatMerelyContainsTheLettersCounts) {
    SimPC m(machine::sim::Family::WinXP);
    auto first = m.shell().addExplorerWindow("http://example.com/E:/archive");
    auto second = m.shell().addExplorerWindow("file:///C:/DRIVE:/E:/");
    auto lower = m.shell().addExplorerWindow("file:///e:/");  // the search is case-sensitive
    SHWinExplorer::ReleaseDrive('E');
    expectNavigatedToMyComputer(*first);
    EXPECT_EQ(second->messages(), kClosed);
    EXPECT_TRUE(lower->messages().empty());
    EXPECT_TRUE(lower->navigations().empty());
}

TEST(SHWinExplorer, WindowsAreNumberedAmongTheBrowserWindowsOnly) {
    SimPC m(machine::sim::Family::WinXP);
    m.shell().addOtherWindow();  // no web-browser interface: not numbered, not touched
    auto elsewhere = m.shell().addExplorerWindow("file:///D:/");
    auto showing = m.shell().addExplorerWindow("file:///E:/");
    SHWinExplorer::ReleaseDrive('E');
    // The first browser window shows another drive, so the one showing E is not the first.
    EXPECT_TRUE(elsewhere->messages().empty());
    EXPECT_EQ(showing->messages(), kClosed);
}

TEST(SHWinExplorer, WithoutAShellItOnlyWaits) {
    machine::setCurrent(nullptr);  // a machine without a shell window collection
    const uint64_t before = os::tickCount64();
    EXPECT_EQ(SHWinExplorer::ReleaseDrive('E'), 1);
    // Even with nothing to close, the call takes at least one second.
    EXPECT_GE(os::tickCount64() - before, 1000u);
}

namespace {

// Throwing from count lets the test reach the path where ReleaseDrive reports a failure through
// debug output.
class ThrowingShell : public machine::ShellWindows {
public:
    int32_t count() override { throw std::runtime_error("shell gone"); }
    std::shared_ptr<machine::ShellWindow> item(int32_t) override { return nullptr; }
    bool postMessage(machine::WindowHandle, uint32_t, uintptr_t, intptr_t) override { return false; }
};

class ThrowingMachine : public machine::sim::SimMachine {
public:
    ThrowingMachine() : SimMachine(machine::sim::Family::WinXP) {}
    machine::ShellWindows* shellWindows() override { return &throwing; }
    ThrowingShell throwing;
};

}  // namespace

TEST(SHWinExplorer, AFailureInsideIsReportedAndTheWaitStillHappens) {
    auto m = std::make_shared<ThrowingMachine>();
    machine::setCurrent(m);
    os::DebugOutputCapture capture;
    const uint64_t before = os::tickCount64();
    // The exception is caught inside: the call still returns 1 after the same one-second wait.
    EXPECT_EQ(SHWinExplorer::ReleaseDrive('E'), 1);
    EXPECT_GE(os::tickCount64() - before, 1000u);
    const std::string text = capture.text();
    // The report starts with the source path and an opening parenthesis, as in the SHVersionInfo
    // failure test.
    EXPECT_EQ(text.rfind("src/desklib/SHWinExplorer.cpp(", 0), 0u) << text;
    EXPECT_NE(text.find(") : CException \r\n"), std::string::npos) << text;
    machine::setCurrent(nullptr);
}
