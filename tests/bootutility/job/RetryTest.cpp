// The engine called again, 1000 ms apart, at most six times; what the window hears meanwhile.
#include "JobFixture.h"

namespace jobtest {
namespace {

using namespace bootutility::job;

class Retries : public JobTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        KeySettings settings = keySettings(65536);
        start(Family::WinXP, settings);
        // What the window hears is noted with the number of Format calls made by then.
        target.note = [this](uint32_t) { return lockRequests(); };
    }
};

// Another program keeps the volume open, so the engine cannot take it offline: 7 each time.
TEST_P(Retries, AVolumeInUseIsTriedSixTimesAndReportedOnceAfterTheFourth) {
    ASSERT_NE(stack().holdVolumeOpen('E'), 0u);
    run(GetParam());
    const auto ticks = lockTicks();
    ASSERT_EQ(ticks.size(), 6u);
    for (size_t i = 1; i < ticks.size(); ++i)
        EXPECT_GE(ticks[i] - ticks[i - 1], CFormatJob::kRetryPauseMs) << "between calls " << i;
    const auto finals = target.finals();
    ASSERT_EQ(finals.size(), 1u);
    EXPECT_EQ(finals[0], (Posted{UM_FORMAT_ERROR, kFormatErrorVolumeInUse, 0, 0}));
    EXPECT_EQ(finals[0].noted, 4u);
    EXPECT_GE(finals[0].tick, ticks[3] + CFormatJob::kRetryPauseMs);
    EXPECT_EQ(writes(), 0u);
}

// A write the key refuses: the engine reports it at once; the calls go on, and the window
// hears of it only once in the run.
TEST_P(Retries, AFailureInsideTheEngineIsReportedOnceAtTheFirstCall) {
    key->failWritesAt(0);
    run(GetParam());
    EXPECT_EQ(lockRequests(), 6u);
    const auto finals = target.finals();
    ASSERT_EQ(finals.size(), 1u);
    EXPECT_EQ(finals[0], (Posted{UM_FORMAT_ERROR, kFormatErrorGeneral, 0, 0}));
    EXPECT_EQ(finals[0].noted, 1u);
}

TEST_P(Retries, AFormatThatSucceedsOnASecondCallEndsDone) {
    key->failWritesAt(0);
    target.note = [this](uint32_t message) {
        if (message == UM_FORMAT_ERROR) key->clearFaults();
        return lockRequests();
    };
    run(GetParam());
    EXPECT_EQ(lockRequests(), 2u);
    const auto finals = target.finals();
    ASSERT_EQ(finals.size(), 2u);
    EXPECT_EQ(finals[0], (Posted{UM_FORMAT_ERROR, kFormatErrorGeneral, 0, 0}));
    EXPECT_EQ(finals[1], (Posted{UM_FORMAT_DONE, 0, 0, 0}));
}

INSTANTIATE_TEST_SUITE_P(Runs, Retries, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Bootable" : "Plain"; });

}  // namespace
}  // namespace jobtest
