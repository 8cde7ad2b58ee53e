#pragma once
// Device notifications on the real machine: every hidden window keeps its own queue; volume
// messages reach every window, HID interface messages the windows registered for the class.
#include <memory>
#include <mutex>
#include <vector>

#include "machine/DeviceNotifications.h"

namespace machine::linuxhost {

class LinuxNotifications : public DeviceNotifications {
public:
    LinuxNotifications();
    ~LinuxNotifications() override;
    std::unique_ptr<NotificationWindow> createWindow(const std::string& className) override;

    // Queues the message on the windows it reaches.
    void post(const DeviceMessage& message);

private:
    struct Hub;
    class Window;
    std::shared_ptr<Hub> hub_;
};

}  // namespace machine::linuxhost
