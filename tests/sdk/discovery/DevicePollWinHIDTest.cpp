/*
 * Checks how CDevicePollWinHID turns device-change messages into connection events. Direct calls
 * to HandleMessage test the handling of volume masks and which messages are ignored. With a
 * listener registered, the poll thread's own window sees simulated HID devices being plugged in
 * and unplugged: a key must reach the listener, while a mouse must not. arrivals extracts the
 * logged "deviceArrivel" lines in the order they were written.
 */
#include <gtest/gtest.h>

#include "HidKeyFixture.h"
#include "sdk/discovery/DevicePollThread.h"
#include "sdk/discovery/DevicePollWinHID.h"
#include "sdk/discovery/ZAVADOV.h"
#include "sdk/core/Facade.h"

namespace sdk::test {
namespace {

using machine::volumeMessage;

class DevicePollWinHIDTest : public HidKeyTest {
protected:
    void SetUp() override { start(); }

    // The drive masks of the "arrived" lines, in the order logged.
    std::vector<std::string> arrivals() const {
        std::vector<std::string> out;
        const std::string head = "CDevicePollWinHID::deviceArrivel - ";
        for (const auto& m : messages())
            if (m.rfind(head, 0) == 0) out.push_back(m.substr(head.size()));
        return out;
    }
};

TEST_F(DevicePollWinHIDTest, AVolumeMaskGivesOneEventPerDriveFromZDown) {
    CDevicePollWinHID poll(platform());
    // E and G give mask 80 (16 + 64). The lines show one event per set bit, taken from the highest
    // drive down, so G is logged first.
    poll.HandleMessage(volumeMessage(machine::kDbtDeviceArrival, kDriveE | kDriveG));
    EXPECT_TRUE(logged("Volume arrival - 80"));
    EXPECT_EQ(arrivals(), (std::vector<std::string>{"64 arrived", "16 arrived"}));
    EXPECT_EQ(poll.EventCount(), 2u);
}

TEST_F(DevicePollWinHIDTest, AMaskWithABitAboveZIsIgnoredEntirely) {
    CDevicePollWinHID poll(platform());
    // Bits 26 and 31 lie past Z. Such a mask is dropped before any Volume line or event, even for
    // its valid E bit.
    poll.HandleMessage(volumeMessage(machine::kDbtDeviceArrival, kDriveE | (1u << 26)));
    poll.HandleMessage(volumeMessage(machine::kDbtDeviceRemoveComplete, kDriveE | (1u << 31)));
    EXPECT_EQ(poll.EventCount(), 0u);
    for (const auto& m : messages()) EXPECT_EQ(m.rfind("Volume", 0), std::string::npos) << m;
}

TEST_F(DevicePollWinHIDTest, OtherMessagesAndOtherInterfaceClassesAreIgnored) {
    CDevicePollWinHID poll(platform());
    // All three messages must be ignored: an interface arrival of a class other than HID, a volume
    // message that is not an arrival, and a power broadcast other than resume.
    machine::DeviceMessage m;
    m.message = machine::kWmDeviceChange;
    m.event = machine::kDbtDeviceArrival;
    m.deviceType = machine::kDbtDevTypDeviceInterface;
    m.classGuid = "{53F56307-B6BF-11D0-94F2-00A0C91EFB8B}";
    m.path = "\\\\?\\usbstor#disk";
    poll.HandleMessage(m);
    m = volumeMessage(0x8001, kDriveE);  // a query, not an arrival
    poll.HandleMessage(m);
    m.message = machine::kWmPowerBroadcast;
    m.event = 4;  // suspend, not resume
    poll.HandleMessage(m);
    EXPECT_EQ(poll.EventCount(), 0u);
    EXPECT_FALSE(logged("System is back from suspend - handle connected devices"));
}

TEST_F(DevicePollWinHIDTest, AKeysInterfaceIsFoundConnectedAndRemoved) {
    RecordingListener listener;
    RegisterDeviceListener(&listener);
    ASSERT_TRUE(waitUntil([&] { return pc->notificationHub().windowCount() == 1; }));
    // The listener's window exists before the key is plugged in, so the arrival is delivered to
    // it.
    auto plugged = board->plugKeyInterface(makeKey());
    ASSERT_TRUE(listener.waitForCalls(1));
    EXPECT_TRUE(logged("HID arrival - " + plugged.hidPath));
    EXPECT_TRUE(logged("CDevicePollWinHID::deviceArrivel - " + plugged.hidPath + " arrived"));
    auto calls = listener.calls();
    EXPECT_EQ(calls[0].code, kNotifyConnected);
    EXPECT_EQ(calls[0].serial, "DK0123456789ABCD");
    // The event record keeps the HID interface path as path 0.
    EXPECT_EQ(calls[0].device.Record()->Path(0), plugged.hidPath);

    board->unplug(plugged);
    ASSERT_TRUE(listener.waitForCalls(2));
    EXPECT_TRUE(logged("HID removal - " + plugged.hidPath));
    calls = listener.calls();
    EXPECT_EQ(calls[1].code, kNotifyDisconnected);
    // The disconnection names the same device handle, and that handle's status then reads as no
    // device.
    EXPECT_EQ(calls[1].device, calls[0].device);
    EXPECT_EQ(GetDeviceStatus(calls[1].device), kStatusNoDevice);
}

TEST_F(DevicePollWinHIDTest, AMouseIsIgnored) {
    RecordingListener listener;
    RegisterDeviceListener(&listener);
    ASSERT_TRUE(waitUntil([&] { return pc->notificationHub().windowCount() == 1; }));
    machine::sim::HidIdentity id;
    id.attributes = {0x046D, 0xC077, 0x7200};
    id.manufacturer = "Logi";
    id.product = "USB Optical Mouse";
    id.serial = "MOUSE00000000001";
    machine::HidCapabilities caps;
    caps.caps.usagePage = 0x0001;
    caps.caps.inputReportByteLength = 5;
    auto mouse = board->plugHid(std::make_shared<machine::sim::SimHidDevice>(id, caps));
    ASSERT_TRUE(waitUntil([&] { return logged("HID arrival - " + mouse.hidPath); }));
    board->unplug(mouse);
    ASSERT_TRUE(waitUntil([&] { return logged("HID removal - " + mouse.hidPath); }));
    // Four poll periods give any event time to surface; the mouse must not reach the listener or
    // the connected list.
    os::sleepMs(4 * kPollPeriodMs);
    EXPECT_EQ(listener.count(), 0u);
    EXPECT_FALSE(logged("CDevicePollWinHID::deviceArrivel - " + mouse.hidPath + " arrived"));
    EXPECT_EQ(ZAVADOV::Instance().ConnectedCount(), 0u);
}

}  // namespace
}  // namespace sdk::test
