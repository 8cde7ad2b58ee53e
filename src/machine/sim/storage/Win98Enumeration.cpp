/*
 * Writes the registry entries through which a Windows 98 PC's storage is enumerated: dynamic
 * enumeration entries naming hardware keys, the drive letter under each hardware key's Enum entry,
 * USB class driver entries, and a key's symbolic name. seedWin98Storage sets up the system disk, a
 * host controller and the driver entries. registerWin98Volume and forgetWin98Volume add and blank
 * a volume's dynamic entry, and registerWin98Device records a key's symbolic name under its USB id
 * and serial. win98HardwareKey builds a volume's hardware key from the unit's inquiry text.
 */
#include "machine/sim/storage/Win98Enumeration.h"

#include <cstdio>

#include "machine/RegistryAccess.h"
#include "machine/sim/key/KeyIdentity.h"

namespace machine::sim {

namespace {

// Upper case; blanks and characters a key name cannot hold become '_'; the field is cut or
// padded to width.
std::string field(const std::string& text, size_t width) {
    // Replacement runs before upper-casing, so a lower-case letter survives as its capital; e.g.
    // "Flash Disk" at width 8 gives "FLASH_DI", and "abc" at width 4 gives "ABC_".
    std::string out = text.substr(0, width);
    for (char& c : out) {
        if (c == ' ' || c == '\\' || c < 0x20 || c > 0x7E) c = '_';
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    }
    out.resize(width, '_');
    return out;
}

void text(Registry& r, RegKey root, const std::string& path, const char* name,
          const std::string& value) {
    writeRegistryValue(r, root, path, name, RegistryValue::text(value));
}

void usbDriver(Registry& r, const std::string& subkey, const std::string& matchingId,
               const std::string& description, const std::string& file) {
    // Each driver sits under the USB class key by its four-digit subkey.
    const std::string key = std::string(kWin98UsbClassKey) + "\\" + subkey;
    text(r, kHKeyLocalMachine, key, "MatchingDeviceId", matchingId);
    text(r, kHKeyLocalMachine, key, "DevLoader", "*ntkern");
    text(r, kHKeyLocalMachine, key, "DriverDate", "12-04-2001");
    text(r, kHKeyLocalMachine, key, "DriverDesc", description);
    text(r, kHKeyLocalMachine, key, "EnumName", "");
    text(r, kHKeyLocalMachine, key, "InfPath", "UFDSTOR.INF");
    text(r, kHKeyLocalMachine, key, "InfSection", "UFDSTOR.Install");
    text(r, kHKeyLocalMachine, key, "NTMPDriver", file);
    text(r, kHKeyLocalMachine, key, "ProviderName", "Kolvanex");
}

}  // namespace

std::string usbIdText(uint16_t vendorId, uint16_t productId) {
    char id[32];
    // Four upper-case hex digits each, zero padded: vendor 0x1A2B and product 0x3 give
    // "VID_1A2B&PID_0003".
    std::snprintf(id, sizeof id, "VID_%04X&PID_%04X", vendorId, productId);
    return id;
}

std::string win98HardwareKey(const KeySettings& unit, size_t lun, uint16_t vendorId,
                             uint16_t productId, const std::string& serial16) {
    // "SCSI\" + 28-character device id + "\" + 23-character instance prefix = 57 characters.
    const std::string device = field(inquiryVendorOf(unit), 8) + field(inquiryProductOf(unit), 16) +
                               field(unit.firmware, 4);
    // Only the last decimal digit of the logical unit is kept, so unit 12 is written as LUN2.
    const std::string instance = "UFDSTOR&LUN" + std::to_string(lun % 10) + "&PORT0&DEV&";
    return "SCSI\\" + device + "\\" + instance + usbIdText(vendorId, productId) + "&" + serial16;
}

void seedWin98Storage(Registry& r, const Win98DriverDescription& driver, uint16_t keyVendorId,
                      uint16_t keyProductId) {
    const std::string disk =
        "ESDI\\GENERIC_IDE__DISK_TYPE47_\\MF&CHILD0000&PCI&VEN_8086&DEV_7111&SUBSYS_00000000&REV_01";
    // The system disk is entered under the first dynamic entry with drive letter C; the second
    // entry names a hardware key but gets no drive letter.
    registerWin98Volume(r, "C1000000", disk, 'C');
    text(r, kHKeyDynData, std::string(kWin98DynEnumKey) + "\\C1000001", "HardWareKey",
         "PCI\\VEN_8086&DEV_7112&SUBSYS_00000000&REV_01\\BUS_00&DEV_07&FUNC_02");
    // A hub driver first, so that a walk must look past other makers' drivers.
    usbDriver(r, "0000", "USB\\VID_8086&PID_7112", "Standard Universal USB Host Controller",
              "UHCD.SYS");
    // Without the key's driver installed, no class entry matches the key's USB id.
    if (driver.installed) {
        usbDriver(r, "0001", "USB\\" + usbIdText(keyVendorId, keyProductId),
                  "USB Flash Disk Storage", driver.fileName);
    }
}

void registerWin98Volume(Registry& r, const std::string& dynEntry, const std::string& hardwareKey,
                         char letter) {
    text(r, kHKeyDynData, std::string(kWin98DynEnumKey) + "\\" + dynEntry, "HardWareKey",
         hardwareKey);
    text(r, kHKeyLocalMachine, "Enum\\" + hardwareKey, "CurrentDriveLetterAssignment",
         std::string(1, letter));
}

void registerWin98Device(Registry& r, uint16_t vendorId, uint16_t productId,
                         const std::string& serial16, const std::string& symbolicName) {
    text(r, kHKeyLocalMachine, "Enum\\USB\\" + usbIdText(vendorId, productId) + "\\" + serial16,
         "SymbolicName", symbolicName);
}

// The dynamic entry is blanked rather than removed, and the drive letter under the hardware key's
// Enum entry is left as it was.
void forgetWin98Volume(Registry& r, const std::string& dynEntry) {
    text(r, kHKeyDynData, std::string(kWin98DynEnumKey) + "\\" + dynEntry, "HardWareKey", "");
}

}  // namespace machine::sim
