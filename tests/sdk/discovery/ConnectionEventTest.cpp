/*
 * Checks when a CDeviceEventConnectWin becomes ready to execute, on simulated machines with a key
 * plugged in as drive E. passesUntilConnected queues the event in a CDevicePollImpl and runs
 * passes. It counts as success only an event that left the queue and left a connected device
 * behind. seenKeyExists probes for the registry entry written once a key has been recognised.
 * Readiness comes from a pass count, a time limit scaled by a base taken from the platform, an
 * existing seen-key entry, or a validated volume without raw access; a foreign device is dropped.
 */
#include <gtest/gtest.h>

#include "HidKeyFixture.h"
#include "common/CaseName.h"
#include "machine/RegistryAccess.h"
#include "machine/sim/plug/FactoryVolume.h"
#include "sdk/discovery/DeviceEventConnectWin.h"
#include "sdk/discovery/DevicePollImpl.h"
#include "sdk/discovery/SeenKeys.h"
#include "sdk/discovery/ZAVADOV.h"

namespace sdk::test {
namespace {

using machine::sim::Family;

// This is the entry written for a recognised removable key; the fallback under HKEY_CURRENT_USER
// uses the same path beginning with "Software".
constexpr const char* kSeenRemovable = "SOFTWARE\\Qor\\Datakite\\DK0123456789ABCD\\6";

class ConnectionEventTest : public HidKeyTest {
protected:
    // Queues the connection event of drive E and runs passes until it leaves the queue; the
    // number of the pass that executed it (0: dropped or still there after max passes).
    int passesUntilConnected(int maxPasses = 20) {
        CDeviceEventConnectWin event(platform());
        event.Record() = volumeRecord('E');
        poll.RegisterEvent(event);
        for (int pass = 1; pass <= maxPasses; ++pass) {
            poll.Process();
            // A queue that emptied without leaving a connected device means the event was dropped,
            // so the helper reports 0 rather than the pass number.
            if (poll.EventCount() == 0) return ZAVADOV::Instance().ConnectedCount() > 0 ? pass : 0;
        }
        return 0;
    }

    bool seenKeyExists(machine::RegKey root, const std::string& path) {
        machine::RegKey key = 0;
        // Opens with read access only and closes the handle at once, so probing leaves the
        // registry as it was.
        if (pc->registry().openKey(root, path, machine::kKeyRead, &key) != machine::kErrorSuccess)
            return false;
        pc->registry().closeKey(key);
        return true;
    }

    CDevicePollImpl poll;
};

TEST_F(ConnectionEventTest, ANewKeyOnXPIsReadyAfterFourCountedPasses) {
    start(Family::WinXP);
    plugVolume(makeKey());
    EXPECT_EQ(passesUntilConnected(), 5) << "passes 1-4 count, the fifth executes";
    // The counter made the event ready, not the clock, and the registry write records the four
    // counted passes.
    EXPECT_TRUE(logged("CDeviceEventConnectWin::TestReady - E:\\ ready due to counter"));
    EXPECT_TRUE(logged("CDeviceEventConnectWin::TestReady - writing device info into the registry, "
                       "4 events received"));
    EXPECT_TRUE(seenKeyExists(machine::kHKeyLocalMachine, kSeenRemovable));
}

TEST_F(ConnectionEventTest, ANewKeyOnXPIsReadyOnceTwelveSecondsHavePassed) {
    start(Family::WinXP);
    plugVolume(makeKey());
    CDeviceEventConnectWin event(platform());
    event.Record() = volumeRecord('E');
    EXPECT_EQ(event.TimeLimit(), 12000u);
    // The event is never queued, so no pass is ever counted. Readiness can only come from the
    // clock, which the two sleeps (6000 + 6100 ms) carry past the 12000 ms limit, hence "0 events
    // received".
    EXPECT_FALSE(event.TestReady());
    os::sleepMs(6000);
    EXPECT_FALSE(event.TestReady());
    os::sleepMs(6100);
    EXPECT_TRUE(event.TestReady()) << "at its second test";
    EXPECT_TRUE(logged("CDeviceEventConnectWin::TestReady - writing device info into the registry, "
                       "0 events received"));
}

TEST_F(ConnectionEventTest, AKeySeenBeforeIsReadyAtItsFirstPass) {
    start(Family::WinXP);
    // A seen-key entry under HKEY_CURRENT_USER is enough to skip the counting, and nothing is
    // written again.
    createRegistryKey(pc->registry(), machine::kHKeyCurrentUser,
                      "Software\\Qor\\Datakite\\DK0123456789ABCD\\6");
    plugVolume(makeKey());
    EXPECT_EQ(passesUntilConnected(), 1);
    EXPECT_FALSE(logged("CDeviceEventConnectWin::TestReady - writing device info into the registry, "
                        "0 events received"));
}

// Where HKEY_LOCAL_MACHINE refuses writes the entry goes under HKEY_CURRENT_USER.
TEST_F(ConnectionEventTest, TheSeenKeyEntryFallsBackToTheUsersRoot) {
    machine::sim::MachineDescription d(Family::WinXP);
    d.localMachineReadOnly = true;
    start(d);
    plugVolume(makeKey());
    EXPECT_EQ(passesUntilConnected(), 5);
    EXPECT_FALSE(seenKeyExists(machine::kHKeyLocalMachine, kSeenRemovable));
    EXPECT_TRUE(seenKeyExists(machine::kHKeyCurrentUser,
                              "Software\\Qor\\Datakite\\DK0123456789ABCD\\6"));
}

TEST_F(ConnectionEventTest, OnWindows98AValidKeyIsReadyAtItsFirstPass) {
    start(Family::Win98);
    plugVolume(makeKey());
    EXPECT_EQ(passesUntilConnected(), 1);
}

TEST_F(ConnectionEventTest, WithoutRawAccessARemovableVolumeIsReadyAsSoonAsItValidates) {
    start(hidOnly(Family::WinXP));
    auto key = makeKey();
    // Writes a factory volume carrying serial 1234567 onto the key's storage; TestReady reads that
    // serial into the record.
    machine::sim::writeFactoryVolume(*key->storage(), key->settings().sectorCount, 1234567);
    plugVolume(key);
    CDeviceEventConnectWin event(platform());
    event.Record() = volumeRecord('E');
    EXPECT_TRUE(event.TestReady());
    EXPECT_EQ(event.Record().Serial(), "1234567");
}

TEST_F(ConnectionEventTest, AForeignStickIsDroppedAtItsFirstPass) {
    start(Family::WinXP);
    plugVolume(keyWith(machine::sim::SimPlugBoard::foreignStickSettings()));
    EXPECT_EQ(passesUntilConnected(), 0);
    EXPECT_EQ(poll.EventCount(), 0u) << "gone at once, not after 250 passes";
    EXPECT_TRUE(logged("CDeviceEventConnectWin::TestReady - E:\\ invalid device"));
    EXPECT_EQ(countLogged("CDevicePollImpl::Process - event removed, 0 events left"), 1u);
}

// Each row gives the family installed and the Base expected for it.
struct BaseCase {
    friend void PrintTo(const BaseCase& c, std::ostream* out) { zdtest::printCase(c, out); }
    Family family;
    uint32_t base;
};

class TimeBaseTest : public ConnectionEventTest, public ::testing::WithParamInterface<BaseCase> {};

TEST_P(TimeBaseTest, ComesFromTheFamily) {
    start(GetParam().family);
    EXPECT_EQ(CDeviceEventConnectWin(platform()).Base(), GetParam().base);
}

INSTANTIATE_TEST_SUITE_P(ConnectionEvent, TimeBaseTest,
                         ::testing::Values(BaseCase{Family::Win98, 0}, BaseCase{Family::Win98SE, 0},
                                           BaseCase{Family::Win2000Sp2, 6},
                                           BaseCase{Family::Win2000Sp3, 6},
                                           BaseCase{Family::WinXP, 8}),
                         zdtest::CaseName());

TEST_F(ConnectionEventTest, TimeLimitsByDeviceType) {
    struct Limit {
        uint32_t type, ms, count;
    };
    // Each event is built from a platform type directly, so no machine is needed. For a removable
    // device the limit tracks the base: 12000 ms at XP's base 8 becomes 24000 ms once merging
    // doubles the base to 16.
    for (const Limit& l : {Limit{kDeviceTypeCdRom, 6000, 2}, Limit{kDeviceTypeHid, 8000, 2},
                           Limit{kDeviceTypeRemovable, 12000, 4}, Limit{kDeviceTypeOther, 8, 4}}) {
        CDeviceEventConnectWin event(kPlatformTypeWinXP);
        event.Record().SetDeviceType(l.type);
        EXPECT_EQ(event.TimeLimit(), l.ms) << l.type;
        EXPECT_EQ(event.RequiredCount(), l.count) << l.type;
    }
}

// A notice before the first pass changes nothing; the merge that brings the count to 2 doubles
// the base and every merge restarts the clock.
TEST_F(ConnectionEventTest, MergesCountRestartTheClockAndDoubleTheBaseOnce) {
    start(Family::WinXP);
    CDeviceEventConnectWin queued(kPlatformTypeWinXP), notice(kPlatformTypeWinXP);
    queued.Record().SetDeviceType(kDeviceTypeRemovable);
    // This merge comes before any counted pass, so the count stays at 0.
    queued.Merge(notice);
    EXPECT_EQ(queued.Count(), 0u);
    // After one counted pass, the next merge adds one and brings the count to 2.
    queued.CountPass();
    os::sleepMs(500);
    const uint32_t before = os::tickCount();
    queued.Merge(notice);
    EXPECT_EQ(queued.Count(), 2u);
    EXPECT_EQ(queued.Base(), 16u);
    EXPECT_EQ(queued.TimeLimit(), 24000u);
    EXPECT_GE(queued.StartTick(), before);
    queued.Merge(notice);
    EXPECT_EQ(queued.Base(), 16u) << "doubled at count 2 only";
    DeviceEvent removal(kEventDisconnection);
    CDeviceEventConnectWin fresh(kPlatformTypeWinXP);
    // A disconnection counts even when it is merged before any pass.
    fresh.Merge(removal);
    EXPECT_EQ(fresh.Count(), 1u) << "a removal always counts";
}

}  // namespace
}  // namespace sdk::test
