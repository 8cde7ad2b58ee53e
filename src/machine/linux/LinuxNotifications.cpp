#include "machine/linux/LinuxNotifications.h"

#include <algorithm>
#include <deque>

namespace machine::linuxhost {

namespace {

bool sameClass(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::toupper(static_cast<unsigned char>(x)) ==
                      std::toupper(static_cast<unsigned char>(y));
           });
}

}  // namespace

struct LinuxNotifications::Hub {
    std::mutex mutex;
    std::vector<Window*> windows;
};

class LinuxNotifications::Window : public NotificationWindow {
public:
    explicit Window(std::shared_ptr<Hub> hub) : hub_(std::move(hub)) {
        std::lock_guard lock(hub_->mutex);
        hub_->windows.push_back(this);
    }
    ~Window() override {
        std::lock_guard lock(hub_->mutex);
        std::erase(hub_->windows, this);
    }
    bool registerDeviceInterface(const std::string& classGuid) override {
        std::lock_guard lock(hub_->mutex);
        interfaceClass_ = classGuid;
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
        if (m.deviceType == kDbtDevTypDeviceInterface &&
            (interfaceClass_.empty() || !sameClass(interfaceClass_, m.classGuid)))
            return;
        queue_.push_back(m);
    }

private:
    std::shared_ptr<Hub> hub_;
    std::string interfaceClass_;
    std::deque<DeviceMessage> queue_;
};

LinuxNotifications::LinuxNotifications() : hub_(std::make_shared<Hub>()) {}
LinuxNotifications::~LinuxNotifications() = default;

std::unique_ptr<NotificationWindow> LinuxNotifications::createWindow(const std::string&) {
    return std::make_unique<Window>(hub_);
}

void LinuxNotifications::post(const DeviceMessage& message) {
    std::lock_guard lock(hub_->mutex);
    for (Window* window : hub_->windows) window->offer(message);
}

}  // namespace machine::linuxhost
