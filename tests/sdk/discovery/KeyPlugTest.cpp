/*
 * Exercises key discovery end to end on a simulated machine. The fixture's board plugs a key's
 * volume, its HID interface or both, and the machine broadcasts the notifications. The SDK's poll
 * turns those notifications into events, and ZAVADOV joins the parts that share a serial into one
 * record and tells the RecordingListener. Most tests let the poll thread run and wait on the
 * listener or on log lines; the first drives a CDevicePollWinHID pass by pass instead. The machine
 * family varies among XP, 98, Me and an XP without raw volume access, and several checks match the
 * SDK's log text word for word.
 */
#include <gtest/gtest.h>

#include "HidKeyFixture.h"
#include "machine/sim/plug/FactoryVolume.h"
#include "machine/sim/storage/SimStorageStack.h"
#include "sdk/core/Facade.h"
#include "sdk/discovery/DevicePollThread.h"
#include "sdk/discovery/DevicePollWinHID.h"
#include "sdk/discovery/ZAVADOV.h"

namespace sdk::test {
namespace {

using machine::sim::Family;
using machine::sim::KeyPlug;

// Adds a listener owned by the fixture, so its address stays valid for the whole test while the
// poll thread may still call it.
class KeyPlugTest : public HidKeyTest {
protected:
    // Starts the SDK with a listener and waits until the poll thread's window is there.
    void listen(machine::sim::MachineDescription description = Family::WinXP) {
        // The listener is registered after start(). Waiting until the hub counts one window means
        // the poll thread's window exists to receive broadcasts before any key is plugged.
        start(std::move(description));
        RegisterDeviceListener(&listener);
        ASSERT_TRUE(waitUntil([&] { return pc->notificationHub().windowCount() == 1; }));
    }

    // Records each callback with its code, device handle, status and serial, which the tests read
    // back through calls(), count() and waitForCalls().
    RecordingListener listener;
};

// Driven pass by pass: the volume's event executes first (code 0), the interface joins (code 2).
TEST_F(KeyPlugTest, OnXPAVolumeThenItsInterfaceGiveConnectedThenChangedOnOneRecord) {
    start(Family::WinXP);
    RegisterDeviceListener(&listener);  // the thread hands it over; the passes below are ours
    // Left running, the thread would hand the listener over and process events itself. Stopping it
    // and calling HandOverListeners here leaves every pass to this test, so the
    // volume-then-interface order is fixed rather than raced.
    CDevicePollThread::Instance().StopThread();
    ZAVADOV::Instance().HandOverListeners();
    // A poll of the test's own on the simulated platform; Start must succeed before the passes,
    // and Stop ends it at the close of the test.
    CDevicePollWinHID poll(platform());
    ASSERT_TRUE(poll.Start());
    auto key = makeKey();
    machine::sim::PluggedDevice volume = plugVolume(key);
    // At most six passes, ending as soon as the volume's connection is heard; each pass pumps the
    // window messages before Process handles what they brought.
    for (int pass = 0; pass < 6 && listener.count() == 0; ++pass) {
        poll.PumpMessages();
        poll.Process();
    }
    ASSERT_EQ(listener.count(), 1u);
    // The same key's interface arrives only after its record exists, which is why the second
    // notification is a change rather than a second connection.
    auto hid = board->plugKeyInterface(key);
    for (int pass = 0; pass < 6 && listener.count() == 1; ++pass) {
        poll.PumpMessages();
        poll.Process();
    }
    const auto calls = listener.calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].code, kNotifyConnected);
    EXPECT_EQ(calls[1].code, kNotifyChanged);
    // Equal handles mean both notifications concern one record, whose fields below come from two
    // sources.
    EXPECT_EQ(calls[1].device, calls[0].device);
    const DeviceRecord& record = *calls[0].device.Record();
    EXPECT_EQ(record.DriveMask(), kDriveE) << "from the volume";
    EXPECT_EQ(record.Path(0), hid.hidPath) << "from the interface";
    EXPECT_EQ(record.Serial(), "DK0123456789ABCD");
    EXPECT_EQ(record.Firmware().Text(), "4.30");
    poll.Stop();
}

// Through the poll thread, whichever of the two is ready first: one record, both parts.
TEST_F(KeyPlugTest, APluggedKeyIsReportedOnceWithItsDriveAndInterface) {
    listen();
    auto plugged = board->plugKey(makeKey());
    // Two calls are expected whichever part is processed first: the first makes the record and the
    // second joins it.
    ASSERT_TRUE(listener.waitForCalls(2));
    // Four more poll periods give the thread time to report anything extra, so the size check
    // below can catch a third call.
    os::sleepMs(4 * kPollPeriodMs);
    const auto calls = listener.calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].code, kNotifyConnected);
    EXPECT_EQ(calls[1].code, kNotifyChanged);
    const DeviceRecord& record = *calls[1].device.Record();
    EXPECT_EQ(record.DriveMask(), kDriveE);
    EXPECT_EQ(record.Path(0), plugged.hidPath);
    char roots[16];
    uint32_t length = sizeof roots;
    ASSERT_EQ(GetDriveLetters(calls[0].device, roots, &length), kResultSuccess);
    EXPECT_STREQ(roots, "E:\\");
}

TEST_F(KeyPlugTest, RemovalAndReturnReachTheSameRecord) {
    listen();
    auto key = makeKey();
    // A volume without its interface, so the record is made and later found again through the
    // volume alone.
    KeyPlug volumeOnly;
    volumeOnly.hidInterface = false;
    auto plugged = board->plugKey(key, volumeOnly);
    ASSERT_TRUE(listener.waitForCalls(1));
    // Unplugging clears the drive and marks the record gone; the key then comes back on F with the
    // same settings, and so with the same serial.
    board->unplug(plugged);
    ASSERT_TRUE(listener.waitForCalls(2));
    volumeOnly.letter = 'F';
    plugged = board->plugKey(key, volumeOnly);
    ASSERT_TRUE(listener.waitForCalls(3));
    const auto calls = listener.calls();
    EXPECT_EQ(calls[0].code, kNotifyConnected);
    EXPECT_EQ(calls[1].code, kNotifyDisconnected);
    EXPECT_EQ(calls[1].status, kStatusNoDevice);
    EXPECT_EQ(calls[2].code, kNotifyConnected);
    // The return is a new connection rather than a change, and it reaches the record made first,
    // now on F.
    EXPECT_EQ(calls[2].device, calls[0].device);
    EXPECT_EQ(calls[2].status, kStatusConnected);
    EXPECT_EQ(calls[2].device.Record()->DriveMask(), kDriveF);
    // The log names the drive by its bit in the mask: 16 is E, as other tests read 1 and 2 for A
    // and B and 64 for G.
    EXPECT_TRUE(logged("CDevicePollWinHID::deviceRemoval - 16 removed"));
}

TEST_F(KeyPlugTest, AKeyWithACdRomPartitionJoinsBothVolumes) {
    listen();
    KeyPlug plug;
    plug.cdLetter = 'F';
    plug.hidInterface = false;
    // The key shows two volumes, the removable one on the default E and a CD-ROM partition on F;
    // whichever comes second joins the first's record and adds its bit to the mask.
    board->plugKey(makeKey(), plug);
    ASSERT_TRUE(listener.waitForCalls(2));
    const auto calls = listener.calls();
    EXPECT_EQ(calls[0].code, kNotifyConnected);
    EXPECT_EQ(calls[1].code, kNotifyChanged);
    EXPECT_EQ(calls[1].device.Record()->DriveMask(), kDriveE | kDriveF);
}

// The serial file pads a short serial with blanks to its 16 bytes; taken whole, it is a serial
// the registry accepts, and the key connects through its CD-ROM partition alone.
TEST_F(KeyPlugTest, WithoutRawAccessACdPartitionWithABlankPaddedSerialConnects) {
    listen(hidOnly(Family::WinXP));
    machine::sim::KeySettings settings;
    settings.serial = "DK42";
    KeyPlug plug;
    plug.cdLetter = 'F';
    plug.hidInterface = false;
    // With no interface, the record rests on the CD-ROM volume alone, so its type is CD-ROM and
    // its mask holds only F.
    board->plugKey(keyWith(settings), plug);
    ASSERT_TRUE(listener.waitForCalls(1));
    const auto calls = listener.calls();
    EXPECT_EQ(calls[0].code, kNotifyConnected);
    const DeviceRecord& record = *calls[0].device.Record();
    // DK42 plus twelve blanks makes sixteen characters, the length the registry accepts;
    // ZAVADOVTest shows a fifteen-character serial refused.
    EXPECT_EQ(record.Serial(), "DK42            ");
    EXPECT_EQ(record.DriveMask(), kDriveF);
    EXPECT_EQ(record.DeviceType(), kDeviceTypeCdRom);
    // The log prints the padded serial followed by a blank before validation, hence thirteen
    // blanks after DK42.
    EXPECT_TRUE(logged("CDeviceValidatorCD - device DK42             validation ok"));
}

TEST_F(KeyPlugTest, DevicesThatAreNotKeysReachNoListener) {
    listen();
    KeyPlug stick;
    stick.hidInterface = false;
    // Another maker's stick as a plain volume and a mouse as a HID device; neither should become a
    // key.
    board->plugKey(keyWith(machine::sim::SimPlugBoard::foreignStickSettings()), stick);
    auto mouse = board->plugHid(machine::sim::SimPlugBoard::mouse());
    // Waiting on both log lines shows each arrival was seen before the listener count is checked.
    // Without the waits, a zero count could mean only that nothing had been processed yet.
    ASSERT_TRUE(waitUntil([&] { return logged("CDeviceEventConnectWin::TestReady - E:\\ invalid device"); }));
    ASSERT_TRUE(waitUntil([&] { return logged("HID arrival - " + mouse.hidPath); }));
    os::sleepMs(4 * kPollPeriodMs);
    EXPECT_EQ(listener.count(), 0u);
    // No events are left in the poll implementation either, so neither arrival is pending for a
    // later pass.
    EXPECT_EQ(CDevicePollThread::Instance().Implementation()->EventCount(), 0u);
}

TEST_F(KeyPlugTest, OnWindows98AKeyIsFoundThroughItsVolumeAtTheFirstPass) {
    listen(Family::Win98);
    board->plugKey(makeKey());
    ASSERT_TRUE(listener.waitForCalls(1));
    os::sleepMs(4 * kPollPeriodMs);
    EXPECT_EQ(listener.count(), 1u) << "no interface notifications on 98";
    // Path 0 holds the interface path on XP; on 98 it stays empty because the key is known only
    // through its volume.
    EXPECT_EQ(listener.calls()[0].device.Record()->Path(0), "");
    // The line appearing once shows that the single event left the queue in one pass, with nothing
    // remaining.
    EXPECT_EQ(countLogged("CDevicePollImpl::Process - event removed, 0 events left"), 1u);
}

TEST_F(KeyPlugTest, OnWindowsMeTheKeyIsFoundOnItsHostAdapterWithItsDriveLetter) {
    listen(Family::WinMe);
    machine::sim::KeySettings other = machine::sim::SimPlugBoard::foreignStickSettings();
    KeyPlug first;
    first.letter = 'D';
    board->plugKey(keyWith(other), first);  // adapter 0: another maker's stick
    board->plugKey(makeKey());               // adapter 1, drive E
    ASSERT_TRUE(listener.waitForCalls(1));
    EXPECT_TRUE(logged("CDeviceEventConnectWinMe::TestReady - this seems like a Tessarion"));
    EXPECT_TRUE(logged("CDeviceEventConnectWinMe::TestReady - not only this is a Tessarion, it has "
                       "the same drive letter assignment we are looking for - BINGO!"));
    const DeviceRecord& record = *listener.calls()[0].device.Record();
    EXPECT_EQ(record.Serial(), "DK0123456789ABCD");
    EXPECT_EQ(record.DriveMask(), kDriveE);
    // Under the removable type the path is 01:00, the host adapter the key sits on, rather than a
    // drive path.
    EXPECT_EQ(record.Path(kDeviceTypeRemovable), "01:00");
}

TEST_F(KeyPlugTest, WithoutRawAccessTheKeyIsFoundThroughItsInterface) {
    listen(hidOnly(Family::WinXP));
    auto key = makeKey();
    machine::sim::writeFactoryVolume(*key->storage(), key->settings().sectorCount, 77);
    auto plugged = board->plugKey(key);
    ASSERT_TRUE(listener.waitForCalls(1));
    // The volume validates by its volume serial, which the registry refuses as a key's serial.
    ASSERT_TRUE(waitUntil([&] {
        return logged("ZAVADOV::DeviceConnected - wierd serial number, not in the context of "
                      "transparent reconnection");
    }));
    const auto calls = listener.calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].code, kNotifyConnected);
    EXPECT_EQ(calls[0].device.Record()->Path(0), plugged.hidPath);
    // Connected through its interface, the record takes the HID type and the interface path.
    EXPECT_EQ(calls[0].device.Record()->DeviceType(), kDeviceTypeHid);
}

TEST_F(KeyPlugTest, KeysPresentAtStartAreFoundByTheScanButNeverOnAOrB) {
    // The keys are plugged before any listener is registered and without waiting for the poll
    // window, so the scan finds them rather than their arrival notifications.
    start(Family::WinXP);
    KeyPlug onA, onB, onG;
    onA.letter = 'A';
    // Lower-case b checks that B is left out whatever the letter's case.
    onB.letter = 'b';
    onG.letter = 'G';
    onA.hidInterface = onB.hidInterface = onG.hidInterface = false;
    machine::sim::KeySettings a, b;
    a.serial = "DK000000000000AA";
    b.serial = "DK000000000000BB";
    board->plugKey(keyWith(a), onA);
    board->plugKey(keyWith(b), onB);
    board->plugKey(makeKey(), onG);
    RegisterDeviceListener(&listener);
    ASSERT_TRUE(listener.waitForCalls(1));
    // Eight poll periods leave room for more passes, to show the keys on A and B stay unreported
    // rather than late.
    os::sleepMs(8 * kPollPeriodMs);
    EXPECT_EQ(listener.count(), 1u);
    EXPECT_EQ(listener.calls()[0].device.Record()->DriveMask(), kDriveG);
    // G's bit is 64 and its arrival is logged once; no arrival is logged for A (1) or B (2).
    EXPECT_EQ(countLogged("CDevicePollWinHID::deviceArrivel - 64 arrived"), 1u);
    EXPECT_FALSE(logged("CDevicePollWinHID::deviceArrivel - 1 arrived"));
    EXPECT_FALSE(logged("CDevicePollWinHID::deviceArrivel - 2 arrived"));
}

TEST_F(KeyPlugTest, ARemovalOfADriveThatIsStillThereIsIgnored) {
    listen();
    KeyPlug plug;
    plug.hidInterface = false;
    board->plugKey(makeKey(), plug);
    ASSERT_TRUE(listener.waitForCalls(1));
    // Broadcasts a removal for E while the key's volume is still plugged.
    pc->notificationHub().broadcastVolume(machine::kDbtDeviceRemoveComplete, kDriveE);
    ASSERT_TRUE(waitUntil([&] { return logged("Volume removal - 16"); }));
    // Once the removal is logged, two poll periods give the poll time to act; it must find drive E
    // still there and skip the removal.
    os::sleepMs(2 * kPollPeriodMs);
    EXPECT_FALSE(logged("CDevicePollWinHID::deviceRemoval - 16 removed"));
    EXPECT_EQ(listener.count(), 1u);
}

TEST_F(KeyPlugTest, AfterResumeTheScanFindsTheKeysAgainAndTheRegistryKeepsThemOnce) {
    listen();
    KeyPlug plug;
    plug.hidInterface = false;
    board->plugKey(makeKey(), plug);
    ASSERT_TRUE(listener.waitForCalls(1));
    // Resume makes the poll scan again, so drive E arrives a second time, as the count of two
    // arrival lines shows.
    board->resume();
    ASSERT_TRUE(waitUntil([&] { return countLogged("CDevicePollWinHID::deviceArrivel - 16 arrived") == 2; }));
    EXPECT_TRUE(logged("System is back from suspend - handle connected devices"));
    ASSERT_TRUE(listener.waitForCalls(2));
    EXPECT_EQ(listener.calls()[1].code, kNotifyChanged) << "the same key, already connected";
    // The second arrival joins the existing record instead of adding one, so one key stays
    // connected.
    EXPECT_EQ(ZAVADOV::Instance().ConnectedCount(), 1u);
}

}  // namespace
}  // namespace sdk::test
