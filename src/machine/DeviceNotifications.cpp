/*
 * Builds the two kinds of device-change message as windows receive them, and compares interface
 * class identifiers without regard to case.
 */
#include "machine/DeviceNotifications.h"

namespace machine {

// volumeFlags stays 0 and the interface fields stay empty.
DeviceMessage volumeMessage(uint32_t event, uint32_t unitMask) {
    DeviceMessage m;
    m.message = kWmDeviceChange;
    m.event = event;
    m.deviceType = kDbtDevTypVolume;
    m.unitMask = unitMask;
    return m;
}

DeviceMessage interfaceMessage(uint32_t event, const std::string& classGuid,
                               const std::string& path) {
    DeviceMessage m;
    m.message = kWmDeviceChange;
    m.event = event;
    m.deviceType = kDbtDevTypDeviceInterface;
    m.classGuid = classGuid;
    m.path = path;
    return m;
}

bool sameInterfaceClass(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    // Only ASCII A-Z are folded, and texts of different length never match. Example: "{4d1e}"
    // equals "{4D1E}".
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; };
    for (size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

}  // namespace machine
