/*
 * Checks the CDevicePollThread singleton: the thread starts when the first listener registers and
 * owns a notification window of class CDevicePollWinHID. It handles one message per pass, swaps
 * implementations through a factory and is gone after SdkFini. CountingPoll counts the Start,
 * PumpMessages and Stop calls the thread makes into a Counters, so the test can see which
 * implementation is running. Parameterised cases cover the families with no implementation and the
 * families that register for HID interface notifications.
 */
#include <gtest/gtest.h>

#include <atomic>

#include "DiscoveryFixture.h"
#include "common/CaseName.h"
#include "sdk/discovery/DevicePollThread.h"
#include "sdk/discovery/ZAVADOV.h"

namespace sdk::test {
namespace {

using machine::sim::Family;

// Counts what the thread asks of its implementation.
struct Counters {
    // The counters are atomic because the poll thread increments them while the test thread reads
    // them.
    std::atomic<int> starts{0}, pumps{0}, stops{0};
};

class CountingPoll : public CDevicePollImpl {
public:
    explicit CountingPoll(Counters& c) : c_(c) {}
    // Reports success without calling the base Start.
    bool Start() override {
        ++c_.starts;
        return true;
    }
    // Only counts the pass; no messages are pumped.
    void PumpMessages() override { ++c_.pumps; }
    void Stop() override {
        ++c_.stops;
        CDevicePollImpl::Stop();
    }

private:
    Counters& c_;
};

class DevicePollThreadTest : public DiscoveryTest {};

TEST_F(DevicePollThreadTest, TheThreadStartsWithTheFirstListenerAndOwnsTheWindowUntilFini) {
    install(Family::WinXP);
    SdkInit();
    CDevicePollThread& thread = CDevicePollThread::Instance();
    EXPECT_FALSE(thread.IsAlive()) << "not before a listener";
    EXPECT_EQ(pc->notificationHub().windowCount(), 0u);

    RecordingListener listener;
    RegisterDeviceListener(&listener);
    EXPECT_TRUE(thread.IsAlive());
    // The window is created on the poll thread, so the test has to wait for it.
    ASSERT_TRUE(waitUntil([&] { return pc->notificationHub().windowCount() == 1; }));
    EXPECT_EQ(pc->notificationHub().windowClasses()[0], "CDevicePollWinHID");

    // One message per pass: five messages take five passes.
    for (int i = 0; i < 5; ++i) pc->notificationHub().broadcastResume();
    EXPECT_TRUE(waitUntil([&] {
        return countLogged("System is back from suspend - handle connected devices") == 5;
    }));
    // All five messages were consumed.
    EXPECT_EQ(pc->notificationHub().pendingMessages(), 0u);

    SdkFini();
    EXPECT_EQ(pc->notificationHub().windowCount(), 0u) << "the window goes with the thread";
    EXPECT_EQ(CDevicePollThread::InstanceIfCreated(), nullptr);
}

TEST_F(DevicePollThreadTest, ReplacingTheImplementationRestartsARunningThread) {
    install(Family::WinXP);
    SdkInit();
    Counters first, second;
    CDevicePollThread& thread = CDevicePollThread::Instance();
    thread.SetImplementationFactory([&] { return std::make_unique<CountingPoll>(first); });
    // Starts the thread with the implementation made by the first factory.
    thread.StartIfStopped();
    ASSERT_TRUE(waitUntil([&] { return first.pumps >= 2; }));
    EXPECT_EQ(first.starts, 1);

    thread.SetImplementationFactory([&] { return std::make_unique<CountingPoll>(second); });
    EXPECT_TRUE(thread.IsAlive());
    EXPECT_EQ(first.stops, 1) << "stopped on its thread before it was replaced";
    ASSERT_TRUE(waitUntil([&] { return second.pumps >= 1; }));
    EXPECT_EQ(second.starts, 1);
    const int pumped = first.pumps;
    os::sleepMs(3 * kPollPeriodMs);
    // Over three poll periods the old implementation is not pumped again.
    EXPECT_EQ(first.pumps, pumped);
    // Each CountingPoll holds a reference to its Counters, so the thread must stop it while those
    // counters still exist.
    SdkFini();  // before the counters go
    EXPECT_EQ(second.stops, 1);
}

// NT 4 and unrecognised systems have no poll implementation: the thread ends at its first pass
// and no event is ever produced.
class NoImplementationTest : public DevicePollThreadTest,
                             public ::testing::WithParamInterface<Family> {};

TEST_P(NoImplementationTest, TheThreadStops) {
    install(GetParam());
    SdkInit();
    RecordingListener listener;
    RegisterDeviceListener(&listener);
    // Waits for the thread to end on its own after its first pass.
    EXPECT_TRUE(waitUntil([] { return !CDevicePollThread::Instance().IsAlive(); }));
    EXPECT_EQ(CDevicePollThread::Instance().Implementation(), nullptr);
    EXPECT_EQ(pc->notificationHub().windowCount(), 0u);
    UnregisterDeviceListener(&listener);
}

INSTANTIATE_TEST_SUITE_P(DevicePollThread, NoImplementationTest,
                         ::testing::Values(Family::NT4, Family::Win95, Family::Vista),
                         zdtest::CaseName());

struct NotificationCase {
    friend void PrintTo(const NotificationCase& c, std::ostream* out) { zdtest::printCase(c, out); }
    Family family;
    bool registered;  // HID interface notifications asked for
};

class InterfaceNotificationTest : public DevicePollThreadTest,
                                  public ::testing::WithParamInterface<NotificationCase> {};

TEST_P(InterfaceNotificationTest, AreAskedForWhereTheSystemHasThem) {
    install(GetParam().family);
    SdkInit();
    RecordingListener listener;
    RegisterDeviceListener(&listener);
    ASSERT_TRUE(waitUntil([&] { return pc->notificationHub().windowCount() == 1; }));
    pc->notificationHub().broadcastInterface(machine::kDbtDeviceArrival, machine::kHidClassGuid,
                                             "\\\\?\\hid#x");
    // On families that do not register, the wait gives up after 2000 ms and returns false, which
    // must match the row.
    EXPECT_EQ(waitUntil([&] { return logged("HID arrival - \\\\?\\hid#x"); }, 2000),
              GetParam().registered);
    UnregisterDeviceListener(&listener);
}

INSTANTIATE_TEST_SUITE_P(DevicePollThread, InterfaceNotificationTest,
                         ::testing::Values(NotificationCase{Family::Win98, false},
                                           NotificationCase{Family::WinMe, false},
                                           NotificationCase{Family::Win2000Sp2, true},
                                           NotificationCase{Family::WinXP, true}),
                         zdtest::CaseName());

}  // namespace
}  // namespace sdk::test
