// A few rows of the format's fault matrix (tests/bootutility/job/FaultMatrixTest.cpp) through the
// main window: what the user is shown when the key is pulled out during the format, when another
// maker's stick takes its letter at once, and when a second Datakite arrives. Each run shows one
// message after the warning, never "Format Complete", and no other device is written.
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <functional>
#include <sstream>

#include "WindowFixture.h"
#include "bootutility/ui/WindowMessages.h"
#include "common/ScratchFolder.h"
#include "machine/sim/key/ByteOrder.h"
#include "machine/sim/key/ScsiTypes.h"
#include "machine/sim/plug/SimPlugBoard.h"
#include "machine/sim/storage/SimStorageStack.h"

using machine::sim::IoRequestRecord;
using uitest::datakite;
using uitest::SimPc;

namespace {

constexpr uint32_t kFat1 = 64;  // the 256 MiB key: partition at 63, one reserved sector

bool writesSector(const IoRequestRecord& r, uint32_t lba) {
    if (!r.wrote() || r.cdb.size() < 10 || r.cdb[0] != machine::sim::scsi::kWrite10) return false;
    const uint32_t first = machine::sim::getBe32(&r.cdb[2]);
    return lba >= first && lba < first + machine::sim::getBe16(&r.cdb[7]);
}

std::string bytesOf(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Holds the format's result back from the window while asked to, and hands it over on release:
// the order of the result and of other news is the test's, not the machine's speed.
class ResultGate : public QObject {
public:
    explicit ResultGate(QObject& window) : window_(window) { window.installEventFilter(this); }
    ~ResultGate() override { window_.removeEventFilter(this); }
    void release() {
        holding_ = false;
        for (const auto& [message, wParam] : held_)
            bootutility::ui::PostWindowMessage(&window_, message, wParam);
        held_.clear();
    }
    size_t held() const { return held_.size(); }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (!holding_ || !bootutility::ui::CWindowMessage::Is(event)) return false;
        const auto* m = static_cast<bootutility::ui::CWindowMessage*>(event);
        if (m->Message() != bootutility::ui::UM_FORMAT_DONE &&
            m->Message() != bootutility::ui::UM_FORMAT_ERROR)
            return false;
        held_.emplace_back(m->Message(), m->WParam());
        return true;
    }

private:
    QObject& window_;
    bool holding_ = true;
    std::vector<std::pair<uint32_t, uint32_t>> held_;
};

class FaultWindowTest : public uitest::FormatterDlgTest {
protected:
    void SetUp() override {
        FormatterDlgTest::SetUp();
        key = SimPc::key(datakite("4.30", "DK00000000000001"), true, folder / "key.img");
        plugged = pc->plug(key);
        ASSERT_TRUE(pumpUntil([&] { return keyShown(); }));
        keyId = plugged.storageId;
    }
    void TearDown() override {
        log().setWatcher(nullptr);
        FormatterDlgTest::TearDown();
    }
    machine::sim::RequestLog& log() { return pc->machine().storageStack().requestLog(); }
    // Once `when` holds for a request, `act` runs right after it, once.
    void at(std::function<bool(const IoRequestRecord&)> when, std::function<void()> act) {
        auto done = std::make_shared<std::atomic<bool>>(false);
        log().setWatcher([when, act, done](const IoRequestRecord& r) {
            if (!done->load() && when(r) && !done->exchange(true)) act();
        });
    }
    // Start, OK in the warning, and every box after it answered OK; true once the run's
    // outcome was handled or the program ended.
    bool startAndFinish() {
        dlg->StartButton().click();
        return pumpUntil([&] {
            return ended() || (!dlg->IsFormatting() && !dlg->Job()->IsRunning());
        });
    }
    std::vector<uint32_t> writtenDevices() {
        std::vector<uint32_t> ids;
        for (const IoRequestRecord& r : log().entries())
            if (r.wrote() && std::find(ids.begin(), ids.end(), r.key) == ids.end())
                ids.push_back(r.key);
        return ids;
    }
    void expectOnlyTheKeyWritten() {
        for (uint32_t id : writtenDevices()) EXPECT_EQ(id, keyId) << "only the key is written";
    }

    zdtest::ScratchFolder folder;
    std::shared_ptr<uitest::SimKey> key;
    uitest::PluggedDevice plugged;
    uint32_t keyId = 0;
};

TEST_F(FaultWindowTest, AKeyPulledWithinTheFatsShowsOneFailure) {
    at([](const IoRequestRecord& r) { return writesSector(r, kFat1); },
       [&] { pc->unplug(plugged); });
    ASSERT_TRUE(startAndFinish());
    settle();
    ASSERT_EQ(shown.size(), 2u) << "the warning, then one result";
    EXPECT_EQ(shown[1].caption, "Format Error");
    EXPECT_EQ(shown[1].text,
              "Failed to format the Datakite. Please contact customer support. Press OK to "
              "terminate.\n");
    expectOnlyTheKeyWritten();
}

TEST_F(FaultWindowTest, AnotherMakersStickAtTheLetterRightAfterThePullIsNeverWritten) {
    const auto stickImage = folder / "stick.img";
    machine::sim::KeySettings settings = machine::sim::SimPlugBoard::foreignStickSettings();
    settings.sectorCount = 131072;
    auto stick = SimPc::key(settings, true, stickImage);
    const std::string before = bytesOf(stickImage);
    uitest::PluggedDevice plugStick;
    // Pulled once the first system file is written (the window makes a start-up disk), the
    // stick in its place at once.
    at([](const IoRequestRecord& r) {
           return r.wrote() && r.kind == IoRequestRecord::Kind::FileWrite &&
                  r.path.ends_with("QORBIO.COM");
       },
       [&] {
           pc->unplug(plugged);
           plugStick = pc->plug(stick, 'E', /*interface=*/false);
       });
    ASSERT_TRUE(startAndFinish());
    settle();
    ASSERT_EQ(shown.size(), 2u) << "the warning, then one result";
    EXPECT_EQ(shown[1].caption, "Format Error");
    expectOnlyTheKeyWritten();
    EXPECT_TRUE(bytesOf(stickImage) == before) << "the other stick changed";
}

TEST_F(FaultWindowTest, ASecondDatakiteDuringTheFormatShowsTheOneDatakiteMessageOnly) {
    uitest::PluggedDevice second;
    auto secondKey = SimPc::key(datakite("4.30", "DK00000000000002"), true, folder / "second.img");
    const std::string before = bytesOf(folder / "second.img");
    at([](const IoRequestRecord& r) { return writesSector(r, kFat1); },
       [&] { second = pc->plug(secondKey, 'F'); });
    // The result comes after the one-Datakite message, however fast the format is.
    ResultGate gate(*dlg);
    dlg->StartButton().click();
    ASSERT_TRUE(pumpUntil([&] { return ended() && gate.held() == 1; }));
    gate.release();
    settle();
    ASSERT_EQ(shown.size(), 2u) << "the warning, then the one-Datakite message";
    EXPECT_EQ(shown[1].text,
              "This utility is designed to work with only one Datakite. Please leave only one "
              "Datakite plugged in and start this utility again. Press OK to terminate.\n");
    EXPECT_TRUE(ended());
    expectOnlyTheKeyWritten();
    EXPECT_TRUE(bytesOf(folder / "second.img") == before) << "the second key changed";
}

}  // namespace
