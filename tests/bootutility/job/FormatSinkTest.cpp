// What each of the engine's callbacks turns into, as the job's target sees it.
#include "JobFixture.h"

namespace jobtest {
namespace {

using namespace bootutility::job;
using Pairs = std::vector<std::pair<uint32_t, uint32_t>>;

class FormatSinkTest : public ::testing::Test {
protected:
    FormatSinkTest() { job.SetReportSink(&target); }
    RecordingTarget target;
    CBootFormatJob job;
};

// The engine reports increments; the window's bar takes positions.
TEST_F(FormatSinkTest, ProgressIncrementsBecomeTheBarsPosition) {
    for (int32_t increment : {41, 36, 20}) job.OnProgress(increment);
    EXPECT_EQ(target.pairs(), (Pairs{{kReportProgress, 41},
                                     {kReportProgress, 77},
                                     {kReportProgress, 97}}));
    job.OnProgress(50);  // never beyond the bar's end
    EXPECT_EQ(target.pairs().back(), (std::pair<uint32_t, uint32_t>{kReportProgress, 100}));
}

// What the engine says on the way decides the run's outcome; the outcome is told once, when the
// run ends (RetryTest), so none of these posts anything.
TEST_F(FormatSinkTest, OnlyProgressIsPostedOnTheWay) {
    job.SetBootable(0);
    job.OnError(17, "error while trying to write to disk");
    job.OnStatus(5);
    job.OnStatusDetail(1, 2);
    job.OnSuccess();
    EXPECT_TRUE(target.pairs().empty());
}

}  // namespace
}  // namespace jobtest
