#pragma once
// Device notifications as a hidden top-level window receives them: volume arrival and removal
// with a drive mask and resume from suspend reach every window; device-interface arrival and
// removal reach only a window registered for the interface class. Each window keeps its own
// queue, read one message at a time.
#include <cstdint>
#include <memory>
#include <string>

namespace machine {

// Window messages and their events.
constexpr uint32_t kWmPowerBroadcast = 0x0218;
constexpr uint32_t kWmDeviceChange = 0x0219;
constexpr uint32_t kDbtDeviceArrival = 0x8000;
constexpr uint32_t kDbtDeviceRemoveComplete = 0x8004;
constexpr uint32_t kPbtApmResumeSuspend = 7;

// Broadcast header device types.
constexpr uint32_t kDbtDevTypVolume = 2;
constexpr uint32_t kDbtDevTypDeviceInterface = 5;

struct DeviceMessage {
    uint32_t message = 0;  // kWmDeviceChange or kWmPowerBroadcast
    uint32_t event = 0;    // the message's event (its first parameter)
    uint32_t deviceType = 0;  // of the broadcast header, for kWmDeviceChange
    // Volume broadcasts: the drives (bit 0 = A) and the broadcast flags.
    uint32_t unitMask = 0;
    uint16_t volumeFlags = 0;
    // Device-interface broadcasts: the class and the interface path.
    std::string classGuid;
    std::string path;
};

// A drive letter's bit in a volume broadcast's mask (bit 0 = A).
inline uint32_t driveBit(char letter) { return 1u << (letter - 'A'); }
// A volume broadcast (drives with bit 0 = A) and a device-interface broadcast, as windows receive
// them.
DeviceMessage volumeMessage(uint32_t event, uint32_t unitMask);
DeviceMessage interfaceMessage(uint32_t event, const std::string& classGuid,
                               const std::string& path);
// Class identifiers compare without regard to case, as the system compares GUIDs.
bool sameInterfaceClass(const std::string& a, const std::string& b);

class NotificationWindow {
public:
    virtual ~NotificationWindow() = default;

    // Device-interface notifications of one class from now on; false when refused. A second
    // registration replaces the first.
    virtual bool registerDeviceInterface(const std::string& classGuid) = 0;
    virtual void unregisterDeviceInterface() = 0;
    // Takes the oldest waiting message; false when none waits.
    virtual bool peekMessage(DeviceMessage& out) = 0;
};

class DeviceNotifications {
public:
    virtual ~DeviceNotifications() = default;

    // A hidden window of the class name; null when the system refuses one. Messages sent
    // before it exists are not delivered to it.
    virtual std::unique_ptr<NotificationWindow> createWindow(const std::string& className) = 0;
};

}  // namespace machine
