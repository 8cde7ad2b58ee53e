// The readiness wait on a simulated key that is not ready for a while: it asks until the key is
// ready, paced per family, and gives up at its bound. The test main runs the clock at 1/100, so
// the 30-second bound takes a third of a second.
#include <gtest/gtest.h>

#include "SimKeyFormatFixture.h"
#include "common/CaseName.h"
#include "common/HeldTime.h"
#include "machine/Storage.h"
#include "machine/Win98UsbStorage.h"
#include "os/Clock.h"
#include "sdk/core/PlatformInfo.h"
#include "sdk/transport/WaitForReady.h"
#include "sdk/transport/DeviceFile.h"

namespace fmt_test {
namespace {

constexpr const char* kOk = "CSDKUtils::WaitForReady - WaitForReady ok";
constexpr const char* kFailed = "CSDKUtils::WaitForReady - WaitForReady failed";

class ReadinessWaitTest : public SimKeyFormatTest {
protected:
    // Time moves only while the waiting thread sleeps: the key's busy period and the wait's
    // pauses meet in the same order on a loaded machine as on an idle one.
    ReadinessWaitTest() { time.drive(1); }

    // Makes the key busy for busyMs, then waits on a handle of it; elapsed is in scaled
    // milliseconds from the moment the key became busy.
    bool wait(uint32_t busyMs, uint64_t& elapsed) {
        sdk::DeviceFile file(&record);
        const machine::Handle handle = file.Open(sdk::kPathKindAny);
        EXPECT_NE(handle, machine::kInvalidHandle);
        const uint64_t start = os::tickCount64();
        if (busyMs != 0) key->makeNotReady(busyMs);
        const bool ready = sdk::WaitForReady(handle, sdk::PlatformInfo().PlatformType());
        elapsed = os::tickCount64() - start;
        return ready;
    }

    size_t driverQueries() {
        size_t n = 0;
        for (const auto& r : requests()) {
            if (r.code == machine::kIoctlWin98UsbStorage && !r.input.empty() &&
                r.input[machine::usb98::kFunction] == machine::usb98::kFunctionQuery) {
                ++n;
            }
        }
        return n;
    }

    zdtest::HeldTime time;
};

// Not ready for 2.5 s: asked every 100 ms (every 1000 ms on Windows Me) until it is.
struct PaceCase {
    friend void PrintTo(const PaceCase& c, std::ostream* out) { zdtest::printCase(c, out); }
    Family family;
    size_t maxAttempts;  // one at the start and one after each pause
};

class ReadinessPaceTest : public ReadinessWaitTest,
                          public ::testing::WithParamInterface<PaceCase> {};

TEST_P(ReadinessPaceTest, WaitsOutTheNotReadyPeriod) {
    const PaceCase& c = GetParam();
    startKey(c.family);
    uint64_t elapsed = 0;
    EXPECT_TRUE(wait(2500, elapsed));
    EXPECT_GE(elapsed, 2500u);
    const size_t attempts =
        c.family == Family::Win98SE ? driverQueries() : count(scsi::kRequestSense);
    EXPECT_GE(attempts, 2u);
    EXPECT_LE(attempts, c.maxAttempts);
    if (c.family == Family::Win98SE) {
        EXPECT_EQ(count(scsi::kRequestSense), 0u);
    }
    EXPECT_TRUE(logged(kOk));
}

INSTANTIATE_TEST_SUITE_P(ReadinessWait, ReadinessPaceTest,
                         ::testing::Values(PaceCase{Family::WinXP, 26}, PaceCase{Family::Win98, 26},
                                           PaceCase{Family::WinMe, 4},
                                           PaceCase{Family::Win98SE, 26}),
                         zdtest::CaseName());

// A key that stays busy far longer than the bound: the wait gives up after 30 s of attempts,
// long before the key would have been ready.
class ReadinessBoundTest : public ReadinessWaitTest,
                           public ::testing::WithParamInterface<Family> {};

TEST_P(ReadinessBoundTest, GivesUpAtItsBound) {
    const Family family = GetParam();
    startKey(family);
    uint64_t elapsed = 0;
    EXPECT_FALSE(wait(10 * 60 * 1000, elapsed));
    EXPECT_GE(elapsed, sdk::kReadyWaitLimitMs - 100);
    const size_t attempts =
        family == Family::Win98SE ? driverQueries() : count(scsi::kRequestSense);
    EXPECT_LE(attempts, sdk::kReadyWaitLimitMs / 100 + 1);
    EXPECT_FALSE(key->isReady());
    EXPECT_TRUE(logged(kFailed));
    EXPECT_FALSE(logged(kOk));
}

INSTANTIATE_TEST_SUITE_P(ReadinessWait, ReadinessBoundTest,
                         ::testing::Values(Family::WinXP, Family::Win98SE), zdtest::CaseName());

TEST_F(ReadinessWaitTest, FailedRequestSenseEndsTheWaitAtOnce) {
    startKey(Family::WinXP);
    key->goAway();
    uint64_t elapsed = 0;
    EXPECT_FALSE(wait(0, elapsed));
    EXPECT_EQ(key->commandLog().size(), 1u);
    EXPECT_TRUE(logged(kFailed));
}

// A pending unit attention is reported once and cleared by the asking: ready at the second ask.
TEST_F(ReadinessWaitTest, UnitAttentionIsAskedAgain) {
    startKey(Family::WinXP);
    key->raiseUnitAttention();
    uint64_t elapsed = 0;
    EXPECT_TRUE(wait(0, elapsed));
    EXPECT_EQ(count(scsi::kRequestSense), 2u);
}

// Sense key 0 with flag bits beside it (incorrect length, end of medium, filemark) is no plain
// "no sense": the wait asks again until byte 2 is zero as a whole.
struct SenseFlagCase {
    friend void PrintTo(const SenseFlagCase& c, std::ostream* out) { zdtest::printCase(c, out); }
    const char* name;
    uint8_t flags;
};

class SenseFlagTest : public ReadinessWaitTest,
                      public ::testing::WithParamInterface<SenseFlagCase> {};

TEST_P(SenseFlagTest, IsAskedAgain) {
    startKey(Family::WinXP);
    key->flagSenseReplies(GetParam().flags, 3);
    uint64_t elapsed = 0;
    EXPECT_TRUE(wait(0, elapsed));
    EXPECT_EQ(count(scsi::kRequestSense), 4u);
    EXPECT_TRUE(logged(kOk));
}

INSTANTIATE_TEST_SUITE_P(ReadinessWait, SenseFlagTest,
                         ::testing::Values(SenseFlagCase{"IncorrectLength", 0x20},
                                           SenseFlagCase{"EndOfMedium", 0x40},
                                           SenseFlagCase{"Filemark", 0x80}),
                         zdtest::CaseName());

TEST_F(ReadinessWaitTest, WithoutRawDiskAccessTheKeyCountsAsReady) {
    MachineDescription description(Family::WinXP);
    description.storage.rawVolumeOpenAllowed = false;
    startKey(description);
    key->makeNotReady(10 * 60 * 1000);
    EXPECT_TRUE(sdk::WaitForReady(machine::kInvalidHandle, sdk::kPlatformTypeWinXP));
    EXPECT_TRUE(key->commandLog().empty());
    EXPECT_TRUE(logged(kOk));
}

}  // namespace
}  // namespace fmt_test
