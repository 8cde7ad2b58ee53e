#pragma once
// The simulated PC's device notifications: what the system sends to top-level windows when
// devices come and go. Volume and power broadcasts reach every window; device-interface
// broadcasts only the windows registered for the interface's class.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "machine/DeviceNotifications.h"

namespace machine::sim {

class SimNotificationHub : public DeviceNotifications {
public:
    SimNotificationHub();
    ~SimNotificationHub() override;

    std::unique_ptr<NotificationWindow> createWindow(const std::string& className) override;

    void broadcastVolume(uint32_t event, uint32_t unitMask);
    void broadcastInterface(uint32_t event, const std::string& classGuid, const std::string& path);
    void broadcastResume();
    // Any message as it is (for messages the program must ignore).
    void broadcast(const DeviceMessage& message);

    // Failures on demand: no window can be made, or no interface registration is accepted.
    void refuseWindows(bool refuse);
    void refuseInterfaceRegistration(bool refuse);

    // Windows alive, and messages waiting in them (tests wait for the program to take them).
    size_t windowCount() const;
    size_t pendingMessages() const;
    std::vector<std::string> windowClasses() const;

    struct WindowState;

private:
    std::vector<std::shared_ptr<WindowState>> liveWindows() const;

    mutable std::mutex mutex_;
    std::vector<std::weak_ptr<WindowState>> windows_;
    bool refuseWindows_ = false;
    bool refuseRegistration_ = false;
};

}  // namespace machine::sim
