// Start on the main window, with the real format job on a simulated Datakite whose disk is an
// image file: the warning and its Cancel, a whole format read back by fsck.fat and mtools,
// every refusal and failure with its text and its ending, key events while a format runs, and
// the window closed under a running format.
#include <gtest/gtest.h>

#include <filesystem>

#include "KeyImage.h"
#include "WindowFixture.h"
#include "common/HeldTime.h"
#include "common/ScratchFolder.h"
#include "bootutility/ui/WindowMessages.h"
#include "machine/sim/storage/SimStorageStack.h"
#include "desklib/SHWinExplorer.h"
#include "os/Clock.h"

using namespace bootutility::ui;
using uitest::datakite;
using uitest::SimPc;

namespace {

constexpr uint8_t kWrite10 = 0x2A;

// The window's private messages as they arrive, with the format's result held back on request.
class MessageLog : public QObject {
public:
    explicit MessageLog(QObject& window) : window_(window) { window.installEventFilter(this); }
    ~MessageLog() override { window_.removeEventFilter(this); }

    std::vector<uint32_t> progress;
    std::vector<std::pair<uint32_t, uint32_t>> held;  // results kept from the window
    bool holdResults = false;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (!CWindowMessage::Is(event)) return false;
        const auto* m = static_cast<CWindowMessage*>(event);
        if (m->Message() == UM_FORMAT_PROGRESS) progress.push_back(m->WParam() & 0xFFFF);
        const bool result = m->Message() == UM_FORMAT_DONE || m->Message() == UM_FORMAT_ERROR;
        if (!result || !holdResults) return false;
        held.emplace_back(m->Message(), m->WParam());
        return true;
    }

private:
    QObject& window_;
};

class FormatTest : public uitest::FormatterDlgTest {
protected:
    void SetUp() override {
        FormatterDlgTest::SetUp();
        ASSERT_FALSE(folder.path().empty()) << "no scratch folder";
        key = SimPc::key(datakite(), true, folder / "key.img");
        plugged = pc->plug(key);
        ASSERT_TRUE(pumpUntil([&] { return keyShown(); }));
        answerWarning(MessageAnswer::Ok);
    }
    void TearDown() override {
        log.reset();
        FormatterDlgTest::TearDown();
    }
    // Every box recorded; the warning answered so, every other box with OK.
    void answerWarning(MessageAnswer answer) {
        dlg->Messages().SetAnswerer([this, answer](const ShownMessage& m) {
            shown.push_back(m);
            return m.buttons == MessageButtons::OkCancel ? answer : MessageAnswer::Ok;
        });
    }
    bool keyWritten() const {
        for (const auto& c : key->commandLog())
            if (c.opcode() == kWrite10) return true;
        return false;
    }
    // Start, and the window's handling of everything the job reports.
    void start() {
        log = std::make_unique<MessageLog>(*dlg);
        dlg->StartButton().click();
    }
    bool resultHandled() const { return !dlg->IsFormatting() && !dlg->Job()->IsRunning(); }
    jobtest::KeyImage image() const { return jobtest::KeyImage(folder / "key.img"); }

    zdtest::ScratchFolder folder;
    std::shared_ptr<uitest::SimKey> key;
    uitest::PluggedDevice plugged;
    std::unique_ptr<MessageLog> log;
};

TEST_F(FormatTest, CancelInTheWarningLeavesTheKeyUntouched) {
    auto explorer = pc->machine().simShellWindows().addExplorerWindow("file:///E:/");
    answerWarning(MessageAnswer::Cancel);
    key->clearCommandLog();
    const uint64_t before = os::tickCount64();
    start();
    EXPECT_GE(os::tickCount64() - before, CFormatterDlg::kStartPauseMs) << "paused all the same";
    EXPECT_TRUE(explorer->navigations().empty());
    EXPECT_FALSE(explorer->closed());
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(
        shown[0].text,
        "Warning! Formatting the Datakite will delete all files on your Datakite. Please make "
        "sure that you are not performing any operation on the key and that no files on the "
        "key are open  before you format.\n\nClick 'OK' to format.\nClick 'Cancel' to abort.\n");
    EXPECT_EQ(shown[0].caption, "Format Warning");
    EXPECT_EQ(shown[0].icon, MessageIcon::Warning);
    EXPECT_EQ(shown[0].buttons, MessageButtons::OkCancel);
    EXPECT_EQ(shown[0].defaultButton, MessageDefault::Cancel);
    EXPECT_TRUE(dlg->StartButton().isEnabled());
    EXPECT_TRUE(dlg->CloseButton().isEnabled());
    EXPECT_FALSE(dlg->IsFormatting());
    settle();
    EXPECT_EQ(shown.size(), 1u);
    EXPECT_TRUE(log->progress.empty());
    EXPECT_FALSE(keyWritten());
}

// The start-up disk (the default) and a plain volume, each with the label typed.
struct OkCase {
    const char* name;
    bool bootable;
    std::string label;
};

void PrintTo(const OkCase& c, std::ostream* os) { *os << c.name; }

class FormatOkTest : public FormatTest, public ::testing::WithParamInterface<OkCase> {};

TEST_P(FormatOkTest, OkFormatsTheKeyAndSaysSo) {
    const OkCase& c = GetParam();
    if (!c.bootable) dlg->MakeBootCheck().click();
    uitest::type(dlg->LabelEdit(), c.label);
    // The shell lets go of the key's drive first: its first window goes elsewhere, the
    // others close; a window on another drive stays.
    auto& shell = pc->machine().simShellWindows();
    auto first = shell.addExplorerWindow("file:///E:/"),
         second = shell.addExplorerWindow("file:///E:/DOCS");
    auto other = shell.addExplorerWindow("file:///C:/");
    start();
    ASSERT_EQ(first->navigations().size(), 1u);
    EXPECT_EQ(first->navigations()[0].url, desklib::SHWinExplorer::kMyComputerUrl);
    EXPECT_TRUE(second->closed());
    EXPECT_TRUE(other->navigations().empty());
    EXPECT_FALSE(other->closed());
    // The run is under way: nothing may start it again or close the window.
    EXPECT_FALSE(dlg->StartButton().isEnabled());
    EXPECT_FALSE(dlg->CloseButton().isEnabled());
    EXPECT_TRUE(dlg->IsFormatting());
    dlg->reject();
    EXPECT_TRUE(dlg->isVisible());

    ASSERT_TRUE(pumpUntil([&] { return resultHandled(); }));
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1].text, "Your Datakite was formated successfully. ");
    EXPECT_EQ(shown[1].caption, "Format Complete");
    EXPECT_EQ(shown[1].icon, MessageIcon::Information);
    EXPECT_FALSE(log->progress.empty());
    EXPECT_TRUE(std::is_sorted(log->progress.begin(), log->progress.end()));
    EXPECT_LE(log->progress.back(), 100u);
    EXPECT_EQ(dlg->ProgressBar().value(), 0);
    EXPECT_TRUE(dlg->StartButton().isEnabled());
    EXPECT_TRUE(dlg->CloseButton().isEnabled());
    EXPECT_FALSE(ended());

    if (!jobtest::haveFatTools()) GTEST_SKIP() << "fsck.fat and mtools are not installed";
    EXPECT_TRUE(image().fsckAccepts(c.label));
    EXPECT_EQ(image().mtoolsLabel(), c.label);
    const auto entries = image().rootEntries();
    const bool systemFiles = !entries.empty() && entries[0].name == "QORBIO  COM";
    EXPECT_EQ(systemFiles, c.bootable);
}

INSTANTIATE_TEST_SUITE_P(Volumes, FormatOkTest,
                         ::testing::Values(OkCase{"StartupDisk", true, "ZUZU"},
                                           OkCase{"Plain", false, "PLAIN KEY"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Each refusal or failure the job can meet on a real key: its text, and whether the program ends.
struct ErrorCase {
    uint32_t code;
    std::function<void(uitest::SimKey&, machine::sim::SimMachine&)> prepare;
    const char* text;
    bool ends;
    bool writes;  // whether the key sees a write before the failure
};

void PrintTo(const ErrorCase& c, std::ostream* os) { *os << "code " << c.code; }

const ErrorCase kErrorCases[] = {
    {0, [](uitest::SimKey& key, machine::sim::SimMachine&) { key.failWritesAt(0); },
     "Failed to format the Datakite. Please contact customer support. Press OK to terminate.\n",
     false, true},
    {1, [](uitest::SimKey& key, machine::sim::SimMachine&) { key.setPrivateZoneOpen(true); },
     "Datakite can boot from the public zone only.\nPlease logout of the private zone.", true,
     false},
    {2, [](uitest::SimKey& key, machine::sim::SimMachine&) { key.setWriteProtected(true); },
     "The Datakite is write protected.\nPlease remove the write protection and restart the "
     "utility. Press OK to terminate.\n",
     true, false},
    {3,
     [](uitest::SimKey&, machine::sim::SimMachine& pc) {
         pc.storageStack().holdVolumeOpen('E');
     },
     "Another application has access to your Datakite. Close all open documents and "
     "applications on your Datakite and press Start again.",
     false, false},
    {4,
     [](uitest::SimKey&, machine::sim::SimMachine& pc) {
         pc.setCommandLine("\"E:\\ZuzuDoduzir.exe\"");
     },
     "The Zuzu Doduzir can not run from the Datakite.\nPlease copy the utility to your hard "
     "drive and try again.\nClick OK to terminate.",
     true, false},
    {5,
     [](uitest::SimKey& key, machine::sim::SimMachine&) {
         key.setDeviceStatus({1, 0});
     },
     "This application does not support the current configuration of your Tessarion. Please "
     "contact technical support for further information.",
     true, false},
};

class FormatErrorTest : public FormatTest, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(FormatErrorTest, EveryFormatErrorShowsItsTextAndItsEnding) {
    const ErrorCase& c = GetParam();
    c.prepare(*key, pc->machine());
    key->clearCommandLog();
    start();
    ASSERT_TRUE(pumpUntil([&] { return resultHandled(); }));
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1].text, c.text);
    EXPECT_EQ(shown[1].caption, "Format Error");
    EXPECT_EQ(shown[1].icon, MessageIcon::Error);
    EXPECT_EQ(ended(), c.ends);
    EXPECT_EQ(keyWritten(), c.writes);
    EXPECT_TRUE(dlg->StartButton().isEnabled());
    EXPECT_TRUE(dlg->CloseButton().isEnabled());
    EXPECT_EQ(dlg->ProgressBar().value(), 0);
    settle();
    EXPECT_EQ(shown.size(), 2u) << "one result per run";
    EXPECT_EQ(title(), "Datakite Zuzu Doduzir E:\\") << "the key is still shown";
}

INSTANTIATE_TEST_SUITE_P(Codes, FormatErrorTest, ::testing::ValuesIn(kErrorCases),
                         [](const auto& info) { return "Code" + std::to_string(info.param.code); });

// A key that leaves and comes back while its format runs is shown again, but Start waits for the
// format's result; a key gone when the result comes leaves Start off.
TEST_F(FormatTest, KeyEventsDuringAFormatKeepStartDisabledUntilTheResult) {
    const sdk::DeviceHandle current = dlg->CurrentKey();
    start();
    log->holdResults = true;
    ASSERT_TRUE(pumpUntil([&] { return log->held.size() == 1; }));
    // What the SDK's thread does when the key announces itself again.
    dlg->KeyWatch().DeviceDisconnected(current);
    dlg->KeyWatch().DeviceConnected(current);
    pumpFor(5000);
    EXPECT_EQ(dlg->AcceptedKeys(), 1);
    EXPECT_EQ(title(), "Datakite Zuzu Doduzir E:\\");
    EXPECT_FALSE(dlg->StartButton().isEnabled());
    EXPECT_FALSE(dlg->CloseButton().isEnabled());

    pc->unplug(plugged);
    ASSERT_TRUE(pumpUntil(
        [&] { return dlg->AcceptedKeys() == 0 && dlg->CapacityEdit().text().isEmpty(); }));
    log->holdResults = false;
    PostWindowMessage(dlg.get(), log->held[0].first, log->held[0].second);
    ASSERT_TRUE(pumpUntil([&] { return resultHandled(); }));
    EXPECT_EQ(shown.back().caption, "Format Complete");
    EXPECT_FALSE(dlg->StartButton().isEnabled()) << "no key to format";
    EXPECT_TRUE(dlg->CloseButton().isEnabled());

    pc->plug(key);
    ASSERT_TRUE(pumpUntil([&] { return keyShown(); }));
}

// The window goes while its format runs (its session ends, say): the job is waited for, so the
// key is left whole and nothing runs on a freed window. A companion program's window makes the
// run last well beyond Start's pause.
TEST_F(FormatTest, AWindowDestroyedDuringAFormatWaitsForIt) {
    auto companion = pc->machine().simTopLevelWindows().addWindow("Bundlor Dialog");
    // Time moves only while the window, the poll thread and a running job all sleep: the
    // window's pause after Start ends while the job still pauses the companion, however fast the
    // machine is.
    zdtest::HeldTime time;
    const bootutility::job::CBootFormatJob* job = dlg->Job();
    time.drive([job] { return job->IsRunning() ? 3u : 2u; });
    start();
    ASSERT_TRUE(dlg->Job()->IsRunning());
    log.reset();
    time.drive(2);  // from here the window waits for the job without sleeping
    dlg.reset();
    const auto told = companion->messages();
    ASSERT_EQ(told.size(), 2u) << "paused and resumed: the run went to its end";
    EXPECT_EQ(told[1].wParam, 61187u);
    if (!jobtest::haveFatTools()) GTEST_SKIP() << "fsck.fat and mtools are not installed";
    EXPECT_TRUE(image().fsckAccepts(""));
}

}  // namespace
