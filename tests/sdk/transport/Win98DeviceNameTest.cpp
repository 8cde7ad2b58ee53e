// The Windows 98 device name lookup over the registry's device enumeration.
#include "TransportFixture.h"
#include "machine/MemoryRegistry.h"
#include "machine/RegistryAccess.h"
#include "sdk/transport/Win98DeviceName.h"

namespace transporttest {
namespace {

// Each lookup runs against the simulated PC's registry with a fresh buffer of the given size, and
// name is whatever text the buffer holds afterwards.
class Win98DeviceNameTest : public TransportTest {
protected:
    uint32_t lookup(uint32_t mask, std::string& name, size_t size = 256,
                    std::function<bool(unsigned)> accept = nullptr) {
        // The buffer starts zeroed, so name reads as empty whenever the lookup writes nothing,
        // because buffer.data() is read up to its first NUL.
        std::vector<char> buffer(size, 0);
        const uint32_t result = sdk::LookupWin98DeviceName(pc->registry(), mask, accept,
                                                           buffer.data(), buffer.size());
        name = buffer.data();
        return result;
    }
};

TEST_F(Win98DeviceNameTest, AKeysDriveLeadsToItsSymbolicName) {
    start(Family::Win98);
    KeySettings otherSettings;
    otherSettings.serial = "DK9999999999ZZZZ";  // each key has its own serial and so its own name
    stack().attachKey(KeyAttachment::removable('G', std::make_shared<SimKey>(otherSettings)));
    std::string name;
    // Bit n of the mask is the drive letter 'A' + n, so 1u << 4 is E: (the test's key) and 1u << 6
    // is G: (the second key).
    EXPECT_EQ(lookup(1u << 4, name), 0u);
    EXPECT_EQ(name, "\\\\.\\UFDSTOR0");
    EXPECT_EQ(lookup(1u << 6, name), 0u);
    EXPECT_EQ(name, "\\\\.\\UFDSTOR1");
    // The drives are tried in order, and only those the caller takes.
    EXPECT_EQ(lookup(1u << 4 | 1u << 6, name, 256, [](unsigned d) { return d == 6; }), 0u);
    EXPECT_EQ(name, "\\\\.\\UFDSTOR1");
    EXPECT_EQ(lookup(1u << 2, name), 1u);  // C: is an IDE disk: no USB identity behind it
    EXPECT_EQ(lookup(1u << 7, name), 1u);
    // The buffer size matters: 127 bytes gives 38 while 128 gives 0, and 38 is also the result for
    // a name too long for its buffer below.
    EXPECT_EQ(lookup(1u << 4, name, 127), 38u);
    EXPECT_EQ(lookup(1u << 4, name, 128), 0u);
}

TEST_F(Win98DeviceNameTest, ADetachedKeyIsNoLongerFound) {
    start(Family::Win98SE);
    stack().detachKey(keyId);
    std::string name;
    // After detachKey, the mask that found UFDSTOR0 gives 1, the same result as a drive with
    // nothing behind it.
    EXPECT_EQ(lookup(1u << 4, name), 1u);
}

// Builds the registry by hand: one enumeration entry for a root hub and one for the key, whose
// hardware key carries vendor, product and serial, plus the key's drive letter F, which matches
// mask 1u << 5.
TEST(Win98DeviceName, FallsBackToTheMakersSoftwareKey) {
    machine::MemoryRegistry r;
    const std::string hardwareKey =
        "SCSI\\QOR_____DATAKITE________4.30\\UFDSTOR&LUN0&PORT0&DEV&VID_3A1D&PID_0001&DK0123456789ABCD";
    // Pins the offset where "VID_" starts in the hardware key string.
    ASSERT_EQ(hardwareKey.find("VID_"), 57u);
    machine::writeRegistryValue(r, machine::kHKeyDynData, "Config Manager\\Enum\\C0000001",
                                "HardWareKey", machine::RegistryValue::text("USB\\ROOT_HUB\\0"));
    machine::writeRegistryValue(r, machine::kHKeyDynData, "Config Manager\\Enum\\C0000002",
                                "HardWareKey", machine::RegistryValue::text(hardwareKey));
    machine::writeRegistryValue(r, machine::kHKeyLocalMachine, "Enum\\" + hardwareKey,
                                "CurrentDriveLetterAssignment", machine::RegistryValue::text("F"));
    char name[128];
    // With only the enumeration entries and the drive letter there is no name, so the lookup gives
    // 1.
    EXPECT_EQ(sdk::LookupWin98DeviceName(r, 1u << 5, nullptr, name, sizeof name), 1u);
    machine::writeRegistryValue(r, machine::kHKeyLocalMachine,
                                "Software\\Kolvanex\\VID_3A1D&PID_0001\\DK0123456789ABCD",
                                "SymbolicName", machine::RegistryValue::text("KEYDISK3"));
    // Once SymbolicName sits under the vendor/product/serial key, the lookup returns that value
    // behind the "\\.\" prefix.
    EXPECT_EQ(sdk::LookupWin98DeviceName(r, 1u << 5, nullptr, name, sizeof name), 0u);
    EXPECT_STREQ(name, "\\\\.\\KEYDISK3");
    // A name the buffer cannot hold is refused rather than cut.
    machine::writeRegistryValue(r, machine::kHKeyLocalMachine,
                                "Software\\Kolvanex\\VID_3A1D&PID_0001\\DK0123456789ABCD",
                                "SymbolicName", machine::RegistryValue::text(std::string(130, 'N')));
    EXPECT_EQ(sdk::LookupWin98DeviceName(r, 1u << 5, nullptr, name, sizeof name), 38u);
}

}  // namespace
}  // namespace transporttest
