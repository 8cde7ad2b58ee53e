#pragma once
// The machine's memory of keys seen before: one registry key per key and device type, under
// HKEY_LOCAL_MACHINE (or, where that is refused, HKEY_CURRENT_USER). A key seen before is ready
// as soon as it validates; a new one waits for the system to finish installing it.
#include <string>

namespace sdk {

class DeviceRecord;

class SeenKeys {
public:
    // "<manufacturer>\<product>\<serial>\<device type>", below "SOFTWARE\" or "Software\".
    static std::string KeyPath(const DeviceRecord& record);
    // Whether the key opens under either root; never for a record without manufacturer or serial.
    static bool IsKnown(const DeviceRecord& record);
    // Creates the key (best effort): under HKEY_LOCAL_MACHINE, else HKEY_CURRENT_USER.
    static void Remember(const DeviceRecord& record);
};

}  // namespace sdk
