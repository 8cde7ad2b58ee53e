/*
 * Fans device messages out to per-window queues. Each window made by createWindow adds itself to
 * the shared hub's list and leaves it when destroyed. post walks that list under the hub's mutex,
 * and each window keeps only the messages that pass its interface-class filter. peekMessage hands
 * them back one per call, in posting order.
 */
#include "machine/linux/LinuxNotifications.h"

#include <deque>

#include "machine/Hid.h"

namespace machine::linuxhost {

struct LinuxNotifications::Hub {
    std::mutex mutex;
    std::vector<Window*> windows;
    std::function<std::vector<std::string>()> present;
};

class LinuxNotifications::Window : public NotificationWindow {
public:
    // A window hears only messages posted after this point, apart from the arrivals
    // registerDeviceInterface queues.
    explicit Window(std::shared_ptr<Hub> hub) : hub_(std::move(hub)) {
        std::lock_guard lock(hub_->mutex);
        hub_->windows.push_back(this);
    }
    ~Window() override {
        std::lock_guard lock(hub_->mutex);
        std::erase(hub_->windows, this);
    }
    bool registerDeviceInterface(const std::string& classGuid) override {
        std::function<std::vector<std::string>()> present;
        {
            std::lock_guard lock(hub_->mutex);
            present = hub_->present;
        }
        // The callback runs without the hub's mutex; a callback that posted would otherwise block
        // on the same non-recursive mutex.
        const std::vector<std::string> paths = present ? present() : std::vector<std::string>{};
        std::lock_guard lock(hub_->mutex);
        interfaceClass_ = classGuid;
        // An arrival posted meanwhile may come twice; the listener merges the two.
        if (sameInterfaceClass(classGuid, kHidClassGuid))
            for (const std::string& path : paths)
                queue_.push_back(interfaceMessage(kDbtDeviceArrival, kHidClassGuid, path));
        return true;
    }
    void unregisterDeviceInterface() override {
        std::lock_guard lock(hub_->mutex);
        interfaceClass_.clear();
    }
    bool peekMessage(DeviceMessage& out) override {
        std::lock_guard lock(hub_->mutex);
        if (queue_.empty()) return false;
        out = std::move(queue_.front());
        queue_.pop_front();
        return true;
    }
    // Under the hub's lock.
    void offer(const DeviceMessage& m) {
        // Volume and other non-interface messages reach every window; interface messages need a
        // registered class that matches the message's class.
        if (m.deviceType == kDbtDevTypDeviceInterface &&
            (interfaceClass_.empty() || !sameInterfaceClass(interfaceClass_, m.classGuid)))
            return;
        queue_.push_back(m);
    }

private:
    std::shared_ptr<Hub> hub_;
    std::string interfaceClass_;
    std::deque<DeviceMessage> queue_;
};

// Each window holds a share of the hub, so its destructor can still lock the list and erase itself
// if this object goes first.
LinuxNotifications::LinuxNotifications() : hub_(std::make_shared<Hub>()) {}
LinuxNotifications::~LinuxNotifications() = default;

std::unique_ptr<NotificationWindow> LinuxNotifications::createWindow(const std::string&) {
    return std::make_unique<Window>(hub_);
}

void LinuxNotifications::setPresentInterfaces(std::function<std::vector<std::string>()> present) {
    std::lock_guard lock(hub_->mutex);
    hub_->present = std::move(present);
}

void LinuxNotifications::post(const DeviceMessage& message) {
    std::lock_guard lock(hub_->mutex);
    for (Window* window : hub_->windows) window->offer(message);
}

}  // namespace machine::linuxhost
