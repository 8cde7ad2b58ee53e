/*
 * Tests the ZAVADOV registry directly, with the SDK started on a simulated machine before each
 * test. Records built by makeRecord go to DeviceConnected and DeviceDisconnected. The returned
 * notify code, the stored record reached through MakeHandle, and the connected and known counts
 * then show how the registry joins a key's parts by serial, moves a key between its two maps, and
 * matches removals by drive or interface path. The listener tests register through the facade and
 * rely on the poll thread to hand listeners over and replay present keys before Deliver reaches
 * them.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "DiscoveryFixture.h"
#include "sdk/core/Facade.h"
#include "sdk/discovery/DevicePollThread.h"
#include "sdk/discovery/ZAVADOV.h"

namespace sdk::test {
namespace {

// Sixteen characters, the length the registry accepts as a key's serial; one character fewer is
// refused below.
constexpr const char* kSerial = "DK0123456789ABCD";
// Interface path used as path 0 of the HID records.
constexpr const char* kHidPath = "\\\\?\\hid#vid_4b58&pid_0101#7&1&0&0000#{4d1e55b2}";

class ZAVADOVTest : public DiscoveryTest {
protected:
    // install comes first so SdkInit starts on the simulated machine; a failed init stops the test
    // here.
    void SetUp() override {
        install();
        ASSERT_EQ(SdkInit(), kResultSuccess);
    }
    // The singleton the SDK itself uses, so state carries over between facade calls and direct
    // calls within one test.
    ZAVADOV& registry() { return ZAVADOV::Instance(); }
};

TEST_F(ZAVADOVTest, AVolumeThenTheInterfaceOfOneKeyJoinOneRecord) {
    const DeviceRecord volume = makeRecord(kSerial, kDriveE, kDeviceTypeRemovable, "\\\\.\\E:");
    const DeviceRecord hid = makeRecord(kSerial, 0, kDeviceTypeHid, kHidPath);
    EXPECT_EQ(registry().DeviceConnected(&volume), kNotifyConnected);
    // The HID record shares the serial, so it joins the volume's record and reports a change.
    EXPECT_EQ(registry().DeviceConnected(&hid), kNotifyChanged);

    const DeviceHandle a = registry().MakeHandle(volume);
    ASSERT_FALSE(a.IsNull());
    EXPECT_EQ(registry().MakeHandle(hid), a);
    EXPECT_NE(a.Record(), &volume) << "the registry keeps a copy of its own";
    EXPECT_EQ(a.Record()->DriveMask(), kDriveE) << "from the volume";
    EXPECT_EQ(a.Record()->Path(0), kHidPath) << "from the interface";
    EXPECT_EQ(a.Record()->Path(kDeviceTypeRemovable), "\\\\.\\E:");
    EXPECT_EQ(a.Record()->DeviceType(), kDeviceTypeRemovable) << "identity stays the first one's";
    EXPECT_EQ(registry().ConnectedCount(), 1u);
}

TEST_F(ZAVADOVTest, RemovalAndReturnMoveTheSameRecordBetweenTheMaps) {
    DeviceRecord volume = makeRecord(kSerial, kDriveE, kDeviceTypeRemovable, "\\\\.\\E:");
    ASSERT_EQ(registry().DeviceConnected(&volume), kNotifyConnected);
    // A pointer to the registry's own copy, kept to show that the same object survives removal and
    // return.
    DeviceRecord* stored = registry().MakeHandle(volume).Record();

    // The removal event knows only the drive.
    const DeviceRecord gone = makeRecord("", kDriveE, kDeviceTypeOther);
    // With an empty serial, the lookup goes by drive mask.
    EXPECT_EQ(registry().MakeHandle(gone).Record(), stored);
    EXPECT_EQ(registry().DeviceDisconnected(&gone, platform()), kNotifyDisconnected);
    EXPECT_EQ(stored->Status(), kStatusNoDevice);
    // Disconnection clears the volume's drive and path but keeps the record, moving it to the
    // known map: connected 0, known 1.
    EXPECT_EQ(stored->DriveMask(), 0u);
    EXPECT_TRUE(stored->Path(kDeviceTypeRemovable).empty());
    EXPECT_EQ(registry().ConnectedCount(), 0u);
    EXPECT_EQ(registry().KnownCount(), 1u);
    EXPECT_EQ(registry().DeviceDisconnected(&gone, platform()), kNotifyNothing) << "already gone";

    volume.SetDriveMask(kDriveF);  // back on another letter
    EXPECT_EQ(registry().DeviceConnected(&volume), kNotifyConnected);
    EXPECT_EQ(registry().MakeHandle(volume).Record(), stored);
    EXPECT_EQ(stored->Status(), kStatusConnected);
    EXPECT_EQ(stored->DriveMask(), kDriveF);
    // The return moves the record back, so the known map is empty again.
    EXPECT_EQ(registry().KnownCount(), 0u);
}

TEST_F(ZAVADOVTest, RecordsWithoutAProperSerialAreRefusedWithTheirLogLines) {
    const DeviceRecord shortSerial = makeRecord("DK0123456789ABC", kDriveE, kDeviceTypeRemovable);
    // DK0123456789ABC is fifteen characters, one short, and yields no notification.
    EXPECT_EQ(registry().DeviceConnected(&shortSerial), kNotifyNothing);
    EXPECT_TRUE(logged("ZAVADOV::DeviceConnected - wierd serial number, not in the context of "
                       "transparent reconnection"));
    // A null record returns kNotifyNothing and logs the no-serial line.
    EXPECT_EQ(registry().DeviceConnected(nullptr), kNotifyNothing);
    EXPECT_TRUE(logged("ZAVADOV::DeviceConnected - device with no serial number"));
    EXPECT_EQ(registry().ConnectedCount(), 0u);
}

TEST_F(ZAVADOVTest, AConnectedRecordMarkedGoneAcceptsNoJoin) {
    const DeviceRecord volume = makeRecord(kSerial, kDriveE, kDeviceTypeRemovable);
    ASSERT_EQ(registry().DeviceConnected(&volume), kNotifyConnected);
    // Marks the stored copy gone without any disconnection; a later part with the same serial is
    // then refused instead of joined.
    registry().MakeHandle(volume).Record()->SetStatus(kStatusNoDevice);
    const DeviceRecord hid = makeRecord(kSerial, 0, kDeviceTypeHid, kHidPath);
    EXPECT_EQ(registry().DeviceConnected(&hid), kNotifyNothing);
}

// A removal is matched to a key by drive or by interface path; a removal that shares neither
// with a key (another maker's stick going away) leaves it connected, even when the key was
// never seen through its interface (both interface paths empty).
TEST_F(ZAVADOVTest, RemovalsFindTheirKeyByDriveOrInterfacePathOnly) {
    const DeviceRecord volumeOnly = makeRecord(kSerial, kDriveE, kDeviceTypeRemovable);
    const DeviceRecord hidOnly = makeRecord("DK000000000000XY", 0, kDeviceTypeHid, kHidPath);
    ASSERT_EQ(registry().DeviceConnected(&volumeOnly), kNotifyConnected);
    ASSERT_EQ(registry().DeviceConnected(&hidOnly), kNotifyConnected);

    // Shares neither drive E nor the interface path, so neither key is touched.
    const DeviceRecord otherStick = makeRecord("", kDriveG, kDeviceTypeOther);
    EXPECT_EQ(registry().DeviceDisconnected(&otherStick, platform()), kNotifyNothing);
    EXPECT_EQ(registry().ConnectedCount(), 2u);

    // A removal carrying only an interface path matches the HID-only key and not the volume key,
    // whose interface path is empty.
    DeviceRecord interfaceGone;
    interfaceGone.SetPath(0, kHidPath);
    EXPECT_EQ(registry().DeviceDisconnected(&interfaceGone, platform()), kNotifyDisconnected);
    EXPECT_EQ(registry().MakeHandle(hidOnly).Record()->Status(), kStatusNoDevice);
    // Checked through the facade too, which reads the same stored record.
    EXPECT_EQ(GetDeviceStatus(registry().MakeHandle(volumeOnly)), kStatusConnected);
}

class ThrowingListener : public RecordingListener {
public:
    // Records the call before throwing, so count() shows the listener was reached even though it
    // raised.
    void DeviceConnected(DeviceHandle d) override {
        RecordingListener::DeviceConnected(d);
        throw std::runtime_error("listener failure");
    }
};

TEST_F(ZAVADOVTest, DeliveryReachesEveryListenerInOrderWhateverOneOfThemDoes) {
    const DeviceRecord volume = makeRecord(kSerial, kDriveE, kDeviceTypeRemovable);
    registry().DeviceConnected(&volume);
    ThrowingListener first;
    RecordingListener second, third;
    // Registration only queues the listeners; the poll thread hands them over and replays the
    // present key to each, and the checks after the wait confirm the first two heard it too.
    for (DeviceListener* l : std::initializer_list<DeviceListener*>{&first, &second, &third})
        ASSERT_EQ(RegisterDeviceListener(l), kResultSuccess);
    // Handed over on the poll thread, each with the replay of the key present.
    ASSERT_TRUE(third.waitForCalls(1));
    EXPECT_EQ(first.count(), 1u);
    EXPECT_EQ(second.count(), 1u) << "the replay of a throwing listener reaches the next one";

    // The second one unregisters the third while being told.
    second.onCall = [&](const Callback&) { UnregisterDeviceListener(&third); };
    // Delivered on the test's own thread, so the unregistration happens in the middle of the walk
    // over the listeners.
    registry().Deliver(kNotifyConnected, registry().MakeHandle(volume));
    EXPECT_EQ(first.count(), 2u);
    EXPECT_EQ(second.count(), 2u) << "a throwing listener does not stop delivery";
    EXPECT_EQ(third.count(), 1u) << "unregistered during delivery: not called any more";
    // A null listener is refused at registration.
    EXPECT_EQ(RegisterDeviceListener(nullptr), kResultInvalidArgument);
}

TEST_F(ZAVADOVTest, AListenerThatComesWhileKeysArePresentHearsOfThemFirst) {
    const DeviceRecord a = makeRecord("DK00000000000002", kDriveF, kDeviceTypeRemovable);
    const DeviceRecord b = makeRecord("DK00000000000001", kDriveE, kDeviceTypeRemovable);
    // a is registered before b but has the larger serial, so the replay below follows serial
    // order, not arrival order.
    registry().DeviceConnected(&a);
    registry().DeviceConnected(&b);
    RecordingListener listener;
    RegisterDeviceListener(&listener);
    ASSERT_TRUE(listener.waitForCalls(2));
    DeviceRecord gone = makeRecord("", kDriveE, kDeviceTypeOther);
    // Sent through the poll thread's implementation so it is delivered like a real removal; drive
    // E belongs to b.
    CDevicePollThread::Instance().Implementation()->DeviceDisconnected(gone);
    ASSERT_TRUE(listener.waitForCalls(3));
    const auto calls = listener.calls();
    EXPECT_EQ(calls[0].code, kNotifyConnected);
    EXPECT_EQ(calls[0].serial, "DK00000000000001") << "in the order of the serials";
    EXPECT_EQ(calls[1].code, kNotifyConnected);
    EXPECT_EQ(calls[1].serial, "DK00000000000002");
    EXPECT_EQ(calls[2].code, kNotifyDisconnected);
    EXPECT_EQ(calls[2].serial, "DK00000000000001");
    EXPECT_EQ(calls[2].status, kStatusNoDevice);
}

// Registered and gone before the poll thread's next pass: never called, never handed over.
TEST_F(ZAVADOVTest, AListenerGoneBeforeItsHandOverIsNeverCalled) {
    const DeviceRecord volume = makeRecord(kSerial, kDriveE, kDeviceTypeRemovable);
    registry().DeviceConnected(&volume);
    RecordingListener witness;
    {
        // Destroyed at the end of this scope without unregistering, before the poll thread's next
        // pass can hand it over.
        RecordingListener shortLived;
        RegisterDeviceListener(&shortLived);
    }
    RegisterDeviceListener(&witness);
    // The witness hearing its replay shows that a pass has run; the later delivery is made after
    // the short-lived listener is gone.
    ASSERT_TRUE(witness.waitForCalls(1));
    registry().Deliver(kNotifyChanged, registry().MakeHandle(volume));
    EXPECT_EQ(witness.count(), 2u);  // and no use of the destroyed one (the sanitizers watch)
}

// Windows 2000 and XP without raw access: one of a key's two volumes going away leaves the key
// connected (changed), as the poll thread's implementation, made with the platform found at
// SDK start, tells it; the same removal on another platform is the key's disconnection.
TEST_F(ZAVADOVTest, InHidOnlyModeOnXPAVolumeOfSeveralGoingLeavesTheKey) {
    // Restarts the SDK so the poll thread's implementation is built for XP with neither raw volume
    // open nor the device-open service.
    SdkFini();
    machine::sim::MachineDescription hidOnly(machine::sim::Family::WinXP);
    hidOnly.storage.rawVolumeOpenAllowed = false;
    hidOnly.storage.deviceOpenService = false;
    install(hidOnly);
    ASSERT_EQ(SdkInit(), kResultSuccess);
    const DeviceRecord both = makeRecord(kSerial, kDriveE | kDriveF, kDeviceTypeRemovable);
    ASSERT_EQ(registry().DeviceConnected(&both), kNotifyConnected);
    RecordingListener listener;
    RegisterDeviceListener(&listener);
    ASSERT_TRUE(listener.waitForCalls(1));  // the replay of the key present

    DeviceRecord fGone = makeRecord("", kDriveF, kDeviceTypeOther);
    // Goes through the implementation, which passes the platform found at start: losing one of two
    // volumes leaves the key connected and reports a change.
    CDevicePollThread::Instance().Implementation()->DeviceDisconnected(fGone);
    ASSERT_TRUE(listener.waitForCalls(2));
    EXPECT_EQ(listener.calls()[1].code, kNotifyChanged);
    EXPECT_EQ(registry().ConnectedCount(), 1u);

    // The same removal, passed straight to the registry with Win98 as the platform, disconnects
    // the key.
    EXPECT_EQ(registry().DeviceDisconnected(&fGone, kPlatformTypeWin98), kNotifyDisconnected);
    EXPECT_EQ(registry().ConnectedCount(), 0u);
    // Unregistered before the local listener is destroyed, so no later delivery reaches it.
    UnregisterDeviceListener(&listener);
}

}  // namespace
}  // namespace sdk::test
