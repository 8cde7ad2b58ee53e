#pragma once
// The registry entries through which Windows 98 and 98 SE describe a key's volumes and its USB
// storage driver:
// - HKEY_DYN_DATA "Config Manager\Enum\<entry>" "HardWareKey": the hardware key of a present
//   device ("SCSI\<vendor><product><rev>\<instance>&VID_xxxx&PID_xxxx&<serial>");
// - HKEY_LOCAL_MACHINE "Enum\<hardware key>" "CurrentDriveLetterAssignment": its drive letter;
// - HKEY_LOCAL_MACHINE "Enum\USB\VID_xxxx&PID_xxxx\<serial>" "SymbolicName": the name under which
//   the USB storage driver opens the key;
// - HKEY_LOCAL_MACHINE "System\CurrentControlSet\Services\Class\USB\<nnnn>": the installed USB
//   drivers, the key maker's among them, with the driver file in "NTMPDriver".
// In a hardware key the USB identity begins after a fixed prefix of 57 characters.
#include <cstdint>
#include <string>

#include "machine/Registry.h"
#include "machine/sim/key/KeySettings.h"
#include "machine/sim/storage/StorageDescription.h"

namespace machine::sim {

inline constexpr size_t kWin98HardwareKeyPrefix = 57;
inline constexpr const char* kWin98DynEnumKey = "Config Manager\\Enum";
inline constexpr const char* kWin98UsbClassKey = "System\\CurrentControlSet\\Services\\Class\\USB";

// "VID_3A1D&PID_0001"
std::string usbIdText(uint16_t vendorId, uint16_t productId);
// The hardware key of logical unit lun; serial16 is exactly 16 characters.
std::string win98HardwareKey(const KeySettings& unit, size_t lun, uint16_t vendorId,
                             uint16_t productId, const std::string& serial16);

// The entries every Windows 98 PC has: its own disk at C:, other devices, the USB drivers.
void seedWin98Storage(Registry& registry, const Win98DriverDescription& driver,
                      uint16_t keyVendorId, uint16_t keyProductId);
// A present volume: its dynamic entry (named dynEntry) and drive letter.
void registerWin98Volume(Registry& registry, const std::string& dynEntry,
                         const std::string& hardwareKey, char letter);
// The device's symbolic name.
void registerWin98Device(Registry& registry, uint16_t vendorId, uint16_t productId,
                         const std::string& serial16, const std::string& symbolicName);
// The volume is gone: its dynamic entry no longer names hardware (the registry interface keeps
// keys once made; an empty hardware key is what an enumerator skips).
void forgetWin98Volume(Registry& registry, const std::string& dynEntry);

}  // namespace machine::sim
