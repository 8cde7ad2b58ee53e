/*
 * Checks CHIDHandleMgr, the singleton behind HID access. ReadHidIdentity opens an interface,
 * accepts only the key's exact capabilities, then fills a record with the attributes, truncated
 * strings and firmware read by a vendor command. Refused interfaces must leave no preparsed data
 * or open handle behind. A silent key must fail within seconds and release its per-key mutex.
 * Mutexes are named by serial and created once, and cached handles are closed and reopened at a
 * new path as keys leave and return.
 */
#include <gtest/gtest.h>

#include <thread>

#include "HidKeyFixture.h"
#include "sdk/transport/HIDHandleMgr.h"
#include "sdk/support/SyncMutex.h"
#include "sdk/transport/HidDeviceFile.h"

namespace sdk::test {
namespace {

using machine::HidCapabilities;
using machine::sim::HidIdentity;
using machine::sim::SimHidKeyInterface;

class HidIdentityTest : public HidKeyTest {
protected:
    void SetUp() override { start(); }
    CHIDHandleMgr& manager() { return CHIDHandleMgr::Instance(); }
};

TEST_F(HidIdentityTest, AKeysInterfaceGivesItsIdentityAndFirmwareVersion) {
    auto plugged = board->plugKeyInterface(makeKey("DK0123456789ABCD", "2.51"));
    DeviceRecord r = interfaceRecord(plugged);
    ASSERT_TRUE(manager().ReadHidIdentity(r));
    EXPECT_EQ(r.VendorId(), machine::sim::kKeyVendorId);
    EXPECT_EQ(r.ProductId(), machine::sim::kKeyProductId);
    EXPECT_EQ(r.Manufacturer(), "Qor");
    EXPECT_EQ(r.Product(), "Datakite");
    EXPECT_EQ(r.Serial(), "DK0123456789ABCD");
    EXPECT_EQ(r.DeviceType(), kDeviceTypeHid);
    EXPECT_EQ(r.Firmware().Text(), "2.51") << "from vendor command 0x0007 over the interface";
    EXPECT_EQ(r.Path(0), plugged.hidPath);
    // Every preparsed-data block the identity read obtained has been freed.
    EXPECT_EQ(pc->hidBus().outstandingPreparsedData(), 0u);
}

// Strings are cut to fixed widths: 8 characters for the manufacturer ("Qor Data"), 16 for the
// product ("Datakite Secure ") and 16 for the serial.
TEST_F(HidIdentityTest, LongStringsKeepTheirFirstCharacters) {
    HidIdentity id = SimHidKeyInterface::keyIdentity(makeKey()->settings());
    id.manufacturer = "Qor Datakite Company";
    id.product = "Datakite Secure 2008 Edition";
    id.serial = "DK0123456789ABCDEFGH";
    auto plugged = board->plugKeyInterface(makeKey(), id);
    DeviceRecord r = interfaceRecord(plugged);
    ASSERT_TRUE(manager().ReadHidIdentity(r));
    EXPECT_EQ(r.Manufacturer(), "Qor Data");
    EXPECT_EQ(r.Product(), "Datakite Secure ");
    EXPECT_EQ(r.Serial(), "DK0123456789ABCD");
}

// Anything but the key's report layout is refused, and the parsed data is freed on every path.
TEST_F(HidIdentityTest, InterfacesWithOtherCapabilitiesAreRefused) {
    struct Case {
        const char* what;
        void (*change)(HidCapabilities&);
    };
    // Each case changes one detail of the key's capabilities. Any change, even just the order of
    // the value caps, must be refused.
    const Case cases[] = {
        {"two input values", [](HidCapabilities& c) { c.inputValueCaps.pop_back(); }},
        {"four input values", [](HidCapabilities& c) { c.inputValueCaps.push_back(c.inputValueCaps[0]); }},
        {"pages in another order",
         [](HidCapabilities& c) { std::swap(c.inputValueCaps[1], c.inputValueCaps[2]); }},
        {"another page", [](HidCapabilities& c) { c.inputValueCaps[0].usagePage = 0xFF01; }},
        {"4 input indices", [](HidCapabilities& c) { c.caps.numberInputDataIndices = 4; }},
        {"68 output indices", [](HidCapabilities& c) { c.caps.numberOutputDataIndices = 68; }},
    };
    for (const Case& c : cases) {
        HidCapabilities caps = SimHidKeyInterface::keyCapabilities();
        c.change(caps);
        auto plugged = board->plugKeyInterface(makeKey(), std::nullopt, caps);
        DeviceRecord r = interfaceRecord(plugged);
        EXPECT_FALSE(manager().ReadHidIdentity(r)) << c.what;
        // Refusal comes from the capabilities alone, before any vendor command is sent.
        EXPECT_TRUE(plugged.key->commandLog().empty()) << c.what << ": no command reached it";
        EXPECT_EQ(pc->hidBus().outstandingPreparsedData(), 0u) << c.what;
    }
}

TEST_F(HidIdentityTest, InterfacesThatAreNotAKeysAreRefused) {
    // A mouse: strings, but no vendor reports.
    HidIdentity mouseId;
    mouseId.attributes = {0x046D, 0xC077, 0x7200};
    mouseId.manufacturer = "Logi";
    mouseId.product = "USB Optical Mouse";
    mouseId.serial = "";
    HidCapabilities mouseCaps;
    mouseCaps.caps.usagePage = 0x0001;
    mouseCaps.caps.inputReportByteLength = 5;
    auto mouse = board->plugHid(std::make_shared<machine::sim::SimHidDevice>(mouseId, mouseCaps));
    DeviceRecord r = interfaceRecord(mouse);
    // The mouse has strings but an empty serial, which alone refuses it.
    EXPECT_FALSE(manager().ReadHidIdentity(r)) << "no serial";

    mouseId.serial = "0001";
    auto serialMouse = board->plugHid(std::make_shared<machine::sim::SimHidDevice>(mouseId, mouseCaps));
    DeviceRecord r2 = interfaceRecord(serialMouse);
    // With a serial it gets further, but its capabilities are not the key's.
    EXPECT_FALSE(manager().ReadHidIdentity(r2)) << "no key's capabilities";

    DeviceRecord nowhere;
    nowhere.SetPath(0, "\\\\?\\hid#nothing");
    EXPECT_FALSE(manager().ReadHidIdentity(nowhere));
    // Covers the failed open at the nonexistent path and the two mice: no handle stays open.
    EXPECT_EQ(pc->hidBus().openHandleCount(), 0u) << "every handle it opened is closed";
}

TEST_F(HidIdentityTest, ASilentKeyFailsWithinSecondsAndFreesItsMutex) {
    auto plugged = board->plugKeyInterface(makeKey());
    machine::sim::HidFaults silent;
    silent.silent = true;
    plugged.hid->setFaults(silent);
    DeviceRecord r = interfaceRecord(plugged);
    const uint64_t before = os::tickCount64();
    EXPECT_FALSE(manager().ReadHidIdentity(r));
    // The read gives up in under 10000 ticks rather than blocking on the silent key.
    EXPECT_LT(os::tickCount64() - before, 10000u) << "a silent key costs seconds, not a thread";

    plugged.hid->setFaults({});
    DeviceRecord again = interfaceRecord(plugged);
    // A successful read with the same serial shows the failed read let go of that key's mutex.
    EXPECT_TRUE(manager().ReadHidIdentity(again)) << "the key's mutex was released";
}

TEST_F(HidIdentityTest, EachKeyHasOneMutexByItsSerial) {
    const auto a = manager().getMutexOf("DK0123456789ABCD");
    const auto b = manager().getMutexOf("DK0123456789ABCD");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    // The log line appears once, so the second call returned the mutex created by the first.
    EXPECT_EQ(countLogged("CHIDHandleMgr::getMutexOf - mutex allocation ok "
                          "[TSN_SDK_HID_MUTEX_DK0123456789ABCD]"),
              1u);
    // It is the system-wide mutex of that name: another opener of the name is excluded.
    ASSERT_EQ(a->Lock(), 0);
    std::thread other([] {
        CSyncMutex same("TSN_SDK_HID_MUTEX_DK0123456789ABCD");
        // Lock() returns 0 on success. The other opener of the same name gets -1 within 10 because
        // this thread holds it.
        EXPECT_EQ(same.Lock(10), -1);
    });
    other.join();
    a->Unlock();

    // A factory returning no mutex makes getMutexOf return null. A serial not used before is taken
    // so no earlier mutex is returned from the cache.
    manager().SetMutexFactory([](const std::string&) { return std::unique_ptr<CSyncMutex>(); });
    EXPECT_EQ(manager().getMutexOf("DK000000000000XY"), nullptr);
    EXPECT_TRUE(logged("CHIDHandleMgr::getMutexOf - mutex allocation failed"));
}

TEST_F(HidIdentityTest, CachedHandlesAreClosedWhenTheirKeyLeavesAndOpenedAgainOnItsReturn) {
    auto plugged = board->plugKeyInterface(makeKey());
    DeviceRecord r = interfaceRecord(plugged);
    ASSERT_TRUE(manager().ReadHidIdentity(r));
    const auto file = manager().GetHandle(r);
    ASSERT_TRUE(file && file->IsOpen());
    EXPECT_EQ(manager().GetHandle(r), file) << "one cached handle per key";

    // CloseHandle closes the cached file but keeps the object. After the replug, GetHandle reopens
    // that same object at the new path.
    manager().CloseHandle(r.Serial());
    EXPECT_FALSE(file->IsOpen());
    board->unplug(plugged);
    auto back = board->plugKeyInterface(plugged.key);
    plugged.key->comeBack();
    r.SetPath(0, back.hidPath);
    EXPECT_EQ(manager().GetHandle(r), file);
    EXPECT_TRUE(file->IsOpen());
    EXPECT_EQ(file->Path(), back.hidPath);

    // CloseAll closes every cached file, leaving no handle open on the bus.
    manager().CloseAll();
    EXPECT_FALSE(file->IsOpen());
    EXPECT_EQ(pc->hidBus().openHandleCount(), 0u);
}

}  // namespace
}  // namespace sdk::test
