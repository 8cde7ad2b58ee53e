// The registry of a Windows 98 PC with keys attached: hardware keys with the USB identity after
// a 57-character prefix, drive letters, symbolic names and the USB storage driver.
#include "StorageStackFixture.h"
#include "machine/RegistryAccess.h"
#include "machine/sim/storage/Win98Enumeration.h"

namespace storagetest {
namespace {

// Gives the value as text, or std::nullopt when readRegistryValue reports anything but success, so
// a missing value can be compared against std::nullopt.
std::optional<std::string> text(Registry& r, RegKey root, const std::string& path, const char* name) {
    RegistryValue v;
    if (readRegistryValue(r, root, path, name, v) != kErrorSuccess) return std::nullopt;
    return v.asText();
}

// The hardware keys in the dynamic enumeration, in order.
std::vector<std::string> presentHardware(Registry& r) {
    // Yields an empty list if the dynamic enumeration key cannot be opened. Enumeration stops at
    // the first index enumKey does not succeed on, and entries whose HardWareKey value is missing
    // or empty are skipped.
    std::vector<std::string> keys;
    RegKey dyn = 0;
    if (r.openKey(kHKeyDynData, kWin98DynEnumKey, kKeyRead, &dyn) != kErrorSuccess) return keys;
    std::string entry;
    for (uint32_t i = 0; r.enumKey(dyn, i, &entry) == kErrorSuccess; ++i)
        if (auto hw = text(r, dyn, entry, "HardWareKey"); hw && !hw->empty()) keys.push_back(*hw);
    r.closeKey(dyn);
    return keys;
}

TEST(Win98Registry, AnAttachedKeyIsEnumeratedWithItsDriveAndSymbolicName) {
    SimMachine pc(Family::Win98);
    KeySettings s;
    s.serial = "SER0000000000042";
    const AttachedKeyId id = pc.storageStack().attachKey(KeyAttachment::removable('F', std::make_shared<SimKey>(s)));
    auto& r = pc.registry();
    const auto present = presentHardware(r);
    ASSERT_EQ(present.size(), 3u);  // the PC's own disk, a controller, the key
    // The key is expected as the last entry, after the PC's own disk and the controller.
    const std::string& hw = present.back();
    EXPECT_EQ(hw.rfind("SCSI\\QOR_____DATAKITE________4.30\\", 0), 0u);
    // The prefix is 57 characters and VID/PID takes 17, so after one separator the serial starts
    // at 57 + 17 + 1 = 75.
    EXPECT_EQ(hw.substr(57, 17), "VID_3A1D&PID_0001");
    EXPECT_EQ(hw.substr(75), "SER0000000000042");
    EXPECT_EQ(text(r, kHKeyLocalMachine, "Enum\\" + hw, "CurrentDriveLetterAssignment"), "F");
    EXPECT_EQ(text(r, kHKeyLocalMachine, "Enum\\USB\\VID_3A1D&PID_0001\\SER0000000000042",
                   "SymbolicName"),
              pc.storageStack().symbolicNameOf(id));
    // The first entry is the PC's own disk, which holds drive C.
    EXPECT_EQ(text(r, kHKeyLocalMachine, "Enum\\" + present.front(), "CurrentDriveLetterAssignment"), "C");

    pc.storageStack().detachKey(id);
    // Once detached, only the two built-in entries remain.
    EXPECT_EQ(presentHardware(r).size(), 2u);
}

TEST(Win98Registry, HardwareKeysKeepTheirPrefixWhateverTheTexts) {
    KeySettings s;
    s.inquiryVendor = "AB";
    s.inquiryProduct = "A very long product name\\x";
    s.firmware = "2.5";
    // The prefix keeps its length: vendor "AB" is padded to 8 as "AB______", and the product is
    // uppercased, spaces become underscores and it is cut to 16 as "A_VERY_LONG_PROD". Firmware
    // "2.5" becomes "2.5_", giving 5 + 8 + 16 + 4 + 1 = 34 characters up to the backslash.
    const std::string hw = win98HardwareKey(s, 1, 0x3A1D, 0x0001, "0123456789ABCDEF");
    EXPECT_EQ(hw.substr(57, 17), "VID_3A1D&PID_0001");
    EXPECT_EQ(hw.substr(0, 34), "SCSI\\AB______A_VERY_LONG_PROD2.5_\\");
    // 57 + 17 + 1 + 16 = 91 characters, the last 16 being the serial.
    EXPECT_EQ(hw.size(), 57u + 17 + 1 + 16);
}

TEST(Win98Registry, TheUsbDriverClassNamesTheDriverFile) {
    SimMachine pc(Family::Win98SE);
    auto& r = pc.registry();
    const std::string key = std::string(kWin98UsbClassKey) + "\\0001";
    EXPECT_EQ(text(r, kHKeyLocalMachine, key, "MatchingDeviceId"), "USB\\VID_3A1D&PID_0001");
    EXPECT_EQ(text(r, kHKeyLocalMachine, key, "NTMPDriver"), "UFDSTOR.SYS");
    const auto record = pc.fileVersions().read("C:\\WINDOWS\\SYSTEM\\UFDSTOR.SYS");
    ASSERT_TRUE(record && record->fileVersion);
    EXPECT_EQ(*record->fileVersion, (std::array<uint16_t, 4>{6, 0, 1873, 1}));

    SimMachine xp(Family::WinXP);
    // The XP machine has no such value, so text gives std::nullopt.
    EXPECT_EQ(text(xp.registry(), kHKeyLocalMachine, key, "NTMPDriver"), std::nullopt);
}

}  // namespace
}  // namespace storagetest
