#pragma once
// Device notifications on the real machine: every hidden window keeps its own queue; volume
// messages reach every window, HID interface messages the windows registered for the class.
// A window that registers for the HID class first hears of the interfaces already present, as
// arrivals: a key plugged in before the program started is then known by its interface too,
// not by its disk alone.
#include <functional>
#include <memory>
#include <mutex>
#include <string>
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
    // The paths of the HID interfaces present now (called outside the windows' lock).
    void setPresentInterfaces(std::function<std::vector<std::string>()> present);

private:
    struct Hub;
    class Window;
    std::shared_ptr<Hub> hub_;
};

}  // namespace machine::linuxhost
