#include "os/Clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

namespace {

// Restores the scale the test main set, whatever a test did to it.
class ClockTest : public ::testing::Test {
protected:
    void TearDown() override { os::setTimeScale(saved_); }
    double saved_ = os::timeScale();
};

TEST_F(ClockTest, ScaledSleepIsShortInRealTimeAndAdvancesTicksByItsLength) {
    os::setTimeScale(0.01);
    const auto realStart = std::chrono::steady_clock::now();
    const uint64_t tickStart = os::tickCount64();
    os::sleepMs(1000);
    const uint64_t ticks = os::tickCount64() - tickStart;
    const auto real = std::chrono::steady_clock::now() - realStart;

    EXPECT_GE(ticks, 990u);
    EXPECT_LT(ticks, 90000u);  // generous: a loaded machine may oversleep
    EXPECT_LT(real, std::chrono::milliseconds(900));
}

TEST_F(ClockTest, TicksStayMonotonicAcrossScaleChanges) {
    uint64_t previous = os::tickCount64();
    const double scales[] = {1.0, 0.01, 5.0, 0.001, 1.0, 0.01};
    for (double scale : scales) {
        os::setTimeScale(scale);
        for (int i = 0; i < 50; ++i) {
            const uint64_t now = os::tickCount64();
            ASSERT_GE(now, previous) << "scale " << scale;
            previous = now;
        }
    }
}

TEST_F(ClockTest, RealDurationFollowsTheScale) {
    os::setTimeScale(0.01);
    EXPECT_EQ(os::realDuration(1000), std::chrono::milliseconds(10));
    os::setTimeScale(1.0);
    EXPECT_EQ(os::realDuration(250), std::chrono::milliseconds(250));
    // "No limit" stays representable as a deadline.
    const auto far = std::chrono::steady_clock::now() + os::realDuration(os::kInfinite);
    EXPECT_GT(far, std::chrono::steady_clock::now() + std::chrono::hours(24 * 365));
}

TEST_F(ClockTest, ScalesThatAreNotPositiveAreIgnored) {
    os::setTimeScale(0.5);
    for (double bad : {0.0, -1.0, std::nan(""), static_cast<double>(INFINITY)}) {
        os::setTimeScale(bad);
        EXPECT_EQ(os::timeScale(), 0.5) << bad;
    }
}

TEST_F(ClockTest, WallTimeAdvancesWithScaledTime) {
    os::setTimeScale(0.01);
    const std::time_t before = os::wallTime();
    os::sleepMs(5000);
    const std::time_t after = os::wallTime();
    EXPECT_GE(after - before, 4);
    EXPECT_LE(after - before, 300);
}

TEST_F(ClockTest, LocalTimeBreaksDownATimestamp) {
    const std::time_t t = 86400 * 365;  // early 1971 in any time zone
    const std::tm tm = os::localTime(t);
    EXPECT_EQ(tm.tm_year, 71);
    EXPECT_EQ(tm.tm_mon, 0);
}

}  // namespace
