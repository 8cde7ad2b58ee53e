// The companion program's "Bundlor Dialog": paused before the format, resumed after it.
#include "JobFixture.h"

#include <algorithm>

namespace jobtest {
namespace {

using namespace bootutility::job;
using machine::kWmCommand;
using machine::sim::SimTopLevelWindow;

class Companion : public JobTest {
protected:
    void SetUp() override {
        KeySettings settings = keySettings(65536);
        start(Family::WinXP, settings);
    }
    std::shared_ptr<SimTopLevelWindow> addCompanion(const std::string& className = "#32770") {
        return pc->simTopLevelWindows().addWindow("Bundlor Dialog", className);
    }
    // The job's messages that are not the engine's progress.
    std::vector<Posted> ownMessages() const {
        std::vector<Posted> out;
        for (const Posted& p : target.messages())
            if (p.message != kReportProgress || p.wParam == 10 || p.wParam == 20)
                out.push_back(p);
        return out;
    }
};

TEST_F(Companion, IsToldToPauseBeforeAndToResumeAfterTheFormat) {
    const auto companion = addCompanion();
    const auto other = pc->simTopLevelWindows().addWindow("Bundlor");  // not its title
    run(true);
    const auto commands = companion->messages();
    ASSERT_EQ(commands.size(), 2u);
    EXPECT_EQ(commands[0].message, kWmCommand);
    EXPECT_EQ(commands[0].wParam, 61186u);
    EXPECT_EQ(commands[0].lParam, 0);
    EXPECT_EQ(commands[1].message, kWmCommand);
    EXPECT_EQ(commands[1].wParam, 61187u);
    EXPECT_TRUE(other->messages().empty());

    const auto messages = ownMessages();
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[0], (Posted{kReportProgress, 10, 0, 0}));
    EXPECT_EQ(messages[1], (Posted{kReportProgress, 20, 0, 0}));
    EXPECT_EQ(messages[2], (Posted{kReportDone, 0, 0, 0}));
    EXPECT_LE(commands[0].tick, messages[0].tick);
    EXPECT_GE(messages[1].tick - messages[0].tick, CFormatJob::kCompanionPauseMs);
    EXPECT_LE(messages[1].tick, lockTicks().front());  // the format waits for the pause
    // The companion is resumed a pause after the format's last progress, and the run's one
    // report comes when the run has ended, after the resume.
    const auto all = target.messages();
    const auto lastProgress = std::find_if(all.rbegin(), all.rend(), [](const Posted& p) {
        return p.message == kReportProgress;
    });
    ASSERT_NE(lastProgress, all.rend());
    EXPECT_GE(commands[1].tick, lastProgress->tick + CFormatJob::kCompanionResumeMs);
    EXPECT_GE(messages[2].tick, commands[1].tick);
}

// The engine's progress fills the rest of the bar after the pause's 20.
TEST_F(Companion, TheEnginesProgressContinuesFromTheMarkOfThePause) {
    addCompanion();
    run(false, "PLAIN");
    uint32_t last = 0;
    for (const Posted& p : target.messages()) {
        if (p.message != kReportProgress) continue;
        EXPECT_GE(p.wParam, last);
        EXPECT_LE(p.wParam, 100u);
        last = p.wParam;
    }
    EXPECT_GT(last, 20u);
}

TEST_F(Companion, AWindowOfAnyClassWithThatTitleIsTheCompanion) {
    const auto companion = addCompanion("BundlorMainWnd");
    run(false, "PLAIN");
    EXPECT_EQ(companion->messages().size(), 2u);
}

TEST_F(Companion, WithoutItTheBarShowsOnlyTheEnginesProgress) {
    run(true);
    EXPECT_EQ(ownMessages(), (std::vector<Posted>{{kReportDone, 0, 0, 0}}));
}

// A run that fails after the pause still resumes the companion.
TEST_F(Companion, IsResumedAfterAFailedFormatToo) {
    const auto companion = addCompanion();
    ASSERT_NE(stack().holdVolumeOpen('E'), 0u);
    run(true);
    ASSERT_EQ(companion->messages().size(), 2u);
    EXPECT_EQ(companion->messages()[1].wParam, 61187u);
    EXPECT_EQ(target.finals(), (std::vector<Posted>{{kReportError, 3, 0, 0}}));
}

}  // namespace
}  // namespace jobtest
