// The real machine's notifications: interfaces already present reach a window as arrivals when it
// registers for the HID class, and only then; what is posted afterwards reaches it in order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "machine/Hid.h"
#include "machine/linux/LinuxNotifications.h"

namespace {

using machine::DeviceMessage;
using machine::NotificationWindow;
using machine::interfaceMessage;
using machine::linuxhost::LinuxNotifications;

// Every message waiting on the window, as "arrival /dev/hidraw0", "volume 16" and the like.
std::vector<std::string> drain(NotificationWindow& window) {
    std::vector<std::string> seen;
    DeviceMessage m;
    // The loop runs until peekMessage finds nothing, so draining leaves the window empty and keeps
    // the order in which messages were handed out.
    while (window.peekMessage(m)) {
        if (m.deviceType == machine::kDbtDevTypVolume) {
            seen.push_back("volume " + std::to_string(m.unitMask));
        } else {
            seen.push_back(std::string(m.event == machine::kDbtDeviceArrival ? "arrival "
                                                                             : "removal ") +
                           m.path);
        }
    }
    return seen;
}

// Present interfaces are queried when a window registers for the HID class, so their arrivals come
// before anything posted afterwards.
TEST(LinuxNotifications, PresentInterfacesArriveWhenAWindowRegistersForTheClass) {
    LinuxNotifications hub;
    hub.setPresentInterfaces([] { return std::vector<std::string>{"/dev/hidraw0", "/dev/hidraw3"}; });
    auto window = hub.createWindow("CDevicePollWinHID");
    // The window exists but has not registered, so the present interfaces are not delivered yet.
    EXPECT_TRUE(drain(*window).empty()) << "nothing before the registration";

    ASSERT_TRUE(window->registerDeviceInterface(machine::kHidClassGuid));
    // The unit mask 1 << 4 = 16 is drained as "volume 16"; volume messages reach the
    // HID-registered window too.
    hub.post(machine::volumeMessage(machine::kDbtDeviceArrival, 1u << 4));
    // A removal posted after registration comes after the volume message, in posting order.
    hub.post(interfaceMessage(machine::kDbtDeviceRemoveComplete, machine::kHidClassGuid, "/dev/hidraw0"));
    EXPECT_EQ(drain(*window), (std::vector<std::string>{"arrival /dev/hidraw0",
                                                        "arrival /dev/hidraw3", "volume 16",
                                                        "removal /dev/hidraw0"}));
}

TEST(LinuxNotifications, OtherWindowsHearNoInterfaces) {
    LinuxNotifications hub;
    hub.setPresentInterfaces([] { return std::vector<std::string>{"/dev/hidraw0"}; });
    auto unregistered = hub.createWindow("plain");
    auto otherClass = hub.createWindow("other");
    // Registering for a class other than HID succeeds but brings no present HID interfaces.
    ASSERT_TRUE(otherClass->registerDeviceInterface("{00000000-0000-0000-0000-000000000000}"));
    hub.post(interfaceMessage(machine::kDbtDeviceArrival, machine::kHidClassGuid, "/dev/hidraw1"));
    // The unregistered window receives neither the posted HID arrival nor the present interfaces.
    EXPECT_TRUE(drain(*unregistered).empty());
    EXPECT_TRUE(drain(*otherClass).empty());
}

}  // namespace
