/*
 * SimNotificationHub creates windows by class name and queues device messages for them. Volume and
 * resume broadcasts reach every window, while an interface broadcast reaches only windows
 * registered for that interface GUID. Refusal switches make window creation or registration fail,
 * and a destroyed window takes its queued messages with it.
 */
#include <gtest/gtest.h>

#include "machine/Hid.h"
#include "machine/sim/plug/SimNotificationHub.h"

namespace machine::sim {
namespace {

// Pops messages until the window's queue is empty and returns them in arrival order.
std::vector<DeviceMessage> drain(NotificationWindow& window) {
    std::vector<DeviceMessage> out;
    DeviceMessage m;
    while (window.peekMessage(m)) out.push_back(m);
    return out;
}

TEST(SimNotificationHubTest, VolumesAndResumeReachEveryWindowInterfacesOnlyRegisteredOnes) {
    SimNotificationHub hub;
    auto registered = hub.createWindow("CDevicePollWinHID");
    auto plain = hub.createWindow("Other");
    ASSERT_TRUE(registered && plain);
    // The class compares without regard to case.
    ASSERT_TRUE(registered->registerDeviceInterface("{4d1e55b2-f16f-11cf-88cb-001111000030}"));

    hub.broadcastVolume(kDbtDeviceArrival, 1u << 4);
    hub.broadcastInterface(kDbtDeviceArrival, kHidClassGuid, "\\\\?\\hid#a");
    hub.broadcastInterface(kDbtDeviceArrival, "{53F56307-B6BF-11D0-94F2-00A0C91EFB8B}", "disk");
    hub.broadcastResume();
    // Five messages in all: volume, HID interface and resume for the registered window, and volume
    // and resume for the plain one. The disk interface reaches no window, since none registered
    // its GUID.
    EXPECT_EQ(hub.pendingMessages(), 5u);

    const auto got = drain(*registered);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].deviceType, kDbtDevTypVolume);
    EXPECT_EQ(got[0].unitMask, 1u << 4);
    EXPECT_EQ(got[1].path, "\\\\?\\hid#a");
    EXPECT_EQ(got[2].message, kWmPowerBroadcast);
    EXPECT_EQ(got[2].event, kPbtApmResumeSuspend);
    EXPECT_EQ(drain(*plain).size(), 2u);

    registered->unregisterDeviceInterface();
    hub.broadcastInterface(kDbtDeviceRemoveComplete, kHidClassGuid, "\\\\?\\hid#a");
    // After unregistering, the window no longer receives interface messages.
    EXPECT_TRUE(drain(*registered).empty());
}

TEST(SimNotificationHubTest, WindowsComeAndGoAndCanBeRefused) {
    SimNotificationHub hub;
    {
        auto window = hub.createWindow("CDevicePollWinHID");
        EXPECT_EQ(hub.windowClasses(), std::vector<std::string>{"CDevicePollWinHID"});
        hub.broadcastResume();
    }
    EXPECT_EQ(hub.windowCount(), 0u);
    // pendingMessages counts across all windows, so zero shows the destroyed window's resume
    // message went with it.
    EXPECT_EQ(hub.pendingMessages(), 0u) << "a destroyed window's messages are gone";

    hub.refuseInterfaceRegistration(true);
    auto window = hub.createWindow("x");
    EXPECT_FALSE(window->registerDeviceInterface(kHidClassGuid));
    hub.refuseWindows(true);
    EXPECT_EQ(hub.createWindow("x"), nullptr);
}

}  // namespace
}  // namespace machine::sim
