/*
 * Covers the os clock, where a global time scale relates scaled milliseconds to real time and tick
 * count, sleeps and wall time all run in scaled time. A hold mode freezes scaled time so that only
 * advanceTime and advanceToNextWake move it. ClockTest records the scale when the fixture is built
 * and restores it in TearDown. HeldClockTest also releases the hold first, so a test that fails
 * while time is frozen does not leave it frozen. Held tests poll sleepingThreads before moving
 * time, so that each sleeper's deadline is registered first.
 */
#include "os/Clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace {

// Restores the scale the test main set, whatever a test did to it.
class ClockTest : public ::testing::Test {
protected:
    void TearDown() override { os::setTimeScale(saved_); }
    // Member initialisers run when the fixture is constructed, before SetUp and the test body, so
    // this captures the scale in force before the test changes it.
    double saved_ = os::timeScale();
};

TEST_F(ClockTest, ScaledSleepIsShortInRealTimeAndAdvancesTicksByItsLength) {
    // At scale 0.01, 1000 scaled ms should take about 10 ms of real time. The tick bound of 90000
    // scaled ms matches 900 real ms, the same limit as the real-time check.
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
    // Going up to 5.0 and back down checks that switching scale mid-run never makes the tick count
    // go back.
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
    // 1000 scaled ms × 0.01 = 10 real ms.
    EXPECT_EQ(os::realDuration(1000), std::chrono::milliseconds(10));
    os::setTimeScale(1.0);
    EXPECT_EQ(os::realDuration(250), std::chrono::milliseconds(250));
    // "No limit" stays representable as a deadline.
    const auto far = std::chrono::steady_clock::now() + os::realDuration(os::kInfinite);
    EXPECT_GT(far, std::chrono::steady_clock::now() + std::chrono::hours(24 * 365));
}

TEST_F(ClockTest, ScalesThatAreNotPositiveAreIgnored) {
    os::setTimeScale(0.5);
    // Zero, negative, NaN and infinity each leave the earlier 0.5 in place.
    for (double bad : {0.0, -1.0, std::nan(""), static_cast<double>(INFINITY)}) {
        os::setTimeScale(bad);
        EXPECT_EQ(os::timeScale(), 0.5) << bad;
    }
}

TEST_F(ClockTest, WallTimeAdvancesWithScaledTime) {
    os::setTimeScale(0.01);
    const std::time_t before = os::wallTime();
    // 5000 scaled ms is 5 s of wall time. The bounds allow for whole-second time_t rounding below
    // and for oversleeping above.
    os::sleepMs(5000);
    const std::time_t after = os::wallTime();
    EXPECT_GE(after - before, 4);
    EXPECT_LE(after - before, 300);
}

TEST_F(ClockTest, LocalTimeBreaksDownATimestamp) {
    const std::time_t t = 86400 * 365;  // early 1971 in any time zone
    // tm_year counts from 1900 and tm_mon from 0, so 71 and 0 mean January 1971.
    const std::tm tm = os::localTime(t);
    EXPECT_EQ(tm.tm_year, 71);
    EXPECT_EQ(tm.tm_mon, 0);
}

}  // namespace

// Held time: the clock stands still until the test moves it, and sleepers wake in the order of
// their deadlines however fast the machine runs them.
class HeldClockTest : public ClockTest {
protected:
    void TearDown() override {
        // The hold is released even when the test stopped early, before the base class restores
        // the scale.
        os::holdTime(false);
        ClockTest::TearDown();
    }

    // Waits (in real time, without a limit that could decide anything) until n threads sleep.
    static void untilSleeping(size_t n) {
        while (os::sleepingThreads() < n) std::this_thread::yield();
    }
};

TEST_F(HeldClockTest, StandsStillUntilMoved) {
    os::holdTime(true);
    const uint64_t held = os::tickCount64();
    const std::time_t wall = os::wallTime();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));  // 3 s of scaled time
    EXPECT_EQ(os::tickCount64(), held);
    os::advanceTime(7000);
    EXPECT_EQ(os::tickCount64(), held + 7000);
    // 7000 ms of advance shows as exactly 7 s of wall time.
    EXPECT_EQ(os::wallTime(), wall + 7);
    os::holdTime(false);
    EXPECT_GE(os::tickCount64(), held + 7000) << "time runs on from where it was held";
}

TEST_F(HeldClockTest, SleepersWakeInTheOrderOfTheirDeadlines) {
    os::holdTime(true);
    const uint64_t start = os::tickCount64();
    std::mutex mutex;
    std::vector<std::pair<char, uint64_t>> woke;
    auto sleeper = [&](char name, uint32_t ms) {
        return std::thread([&, name, ms] {
            os::sleepMs(ms);
            std::lock_guard lock(mutex);
            woke.emplace_back(name, os::tickCount64() - start);
        });
    };
    // The later deadline is started first, so the wake order cannot simply follow the start order.
    std::thread late = sleeper('L', 900);
    std::thread early = sleeper('E', 300);
    untilSleeping(2);
    // 299 ms leaves both asleep, since the earliest deadline is 300.
    os::advanceTime(299);
    EXPECT_EQ(os::sleepingThreads(), 2u) << "a millisecond short of the first deadline";
    // Jumps to the earliest deadline, 300, waking only E.
    ASSERT_TRUE(os::advanceToNextWake());
    early.join();
    EXPECT_EQ(os::sleepingThreads(), 1u);
    ASSERT_TRUE(os::advanceToNextWake());
    late.join();
    EXPECT_FALSE(os::advanceToNextWake()) << "nobody sleeps";
    // The recorded offsets equal the deadlines exactly because, while held, time moves only
    // through advanceToNextWake.
    EXPECT_EQ(woke, (std::vector<std::pair<char, uint64_t>>{{'E', 300}, {'L', 900}}));
}

TEST_F(HeldClockTest, LettingGoWakesSleepersAfterTheRestOfTheirSleep) {
    os::holdTime(true);
    std::thread sleeper([] { os::sleepMs(1000); });
    untilSleeping(1);
    // 400 of the 1000 ms pass while held, so after letting go the sleeper needs the other 600 in
    // running time.
    os::advanceTime(400);
    const uint64_t letGo = os::tickCount64();
    os::holdTime(false);
    sleeper.join();
    EXPECT_GE(os::tickCount64(), letGo + 600);
    EXPECT_EQ(os::sleepingThreads(), 0u);
}
