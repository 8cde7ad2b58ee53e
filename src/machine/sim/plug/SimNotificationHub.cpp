/*
 * Delivers simulated device messages into per-window queues. The SimWindow handed to the program
 * owns its state, while the hub keeps only a weak reference. Destroying a window therefore drops
 * it from every later broadcast and count. A broadcast takes a snapshot of the live windows under
 * the hub's lock, then locks each window in turn to filter and queue the message. The program
 * drains its queue with peekMessage, in arrival order.
 */
#include "machine/sim/plug/SimNotificationHub.h"

#include <deque>

namespace machine::sim {

struct SimNotificationHub::WindowState {
    std::string className;
    mutable std::mutex mutex;
    std::deque<DeviceMessage> queue;
    std::string interfaceClass;  // empty: not registered
    bool refuseRegistration = false;
};

namespace {

class SimWindow : public NotificationWindow {
public:
    SimWindow(std::shared_ptr<SimNotificationHub::WindowState> state, bool refuseRegistration)
        : state_(std::move(state)) {
        // The hub's refusal setting is copied when the window is created, so changing it later
        // affects only windows made afterwards.
        state_->refuseRegistration = refuseRegistration;
    }

    bool registerDeviceInterface(const std::string& classGuid) override {
        std::lock_guard lock(state_->mutex);
        if (state_->refuseRegistration) return false;
        // A window holds one class at a time; registering again replaces it.
        state_->interfaceClass = classGuid;
        return true;
    }

    void unregisterDeviceInterface() override {
        std::lock_guard lock(state_->mutex);
        state_->interfaceClass.clear();
    }

    bool peekMessage(DeviceMessage& out) override {
        std::lock_guard lock(state_->mutex);
        if (state_->queue.empty()) return false;
        out = std::move(state_->queue.front());
        state_->queue.pop_front();
        return true;
    }

private:
    std::shared_ptr<SimNotificationHub::WindowState> state_;
};

}  // namespace

SimNotificationHub::SimNotificationHub() = default;
SimNotificationHub::~SimNotificationHub() = default;

std::unique_ptr<NotificationWindow> SimNotificationHub::createWindow(const std::string& className) {
    std::lock_guard lock(mutex_);
    if (refuseWindows_) return nullptr;
    auto state = std::make_shared<WindowState>();
    state->className = className;
    windows_.push_back(state);
    return std::make_unique<SimWindow>(std::move(state), refuseRegistration_);
}

std::vector<std::shared_ptr<SimNotificationHub::WindowState>> SimNotificationHub::liveWindows()
    const {
    std::lock_guard lock(mutex_);
    std::vector<std::shared_ptr<WindowState>> out;
    for (const auto& weak : windows_)
        if (auto state = weak.lock()) out.push_back(std::move(state));
    return out;
}

void SimNotificationHub::broadcast(const DeviceMessage& message) {
    // Only interface messages are filtered by class. Volume, power and any other messages reach
    // every live window.
    const bool isInterface =
        message.message == kWmDeviceChange && message.deviceType == kDbtDevTypDeviceInterface;
    // The window list is copied first, so the hub's lock is released before any window's lock is
    // taken.
    for (const auto& window : liveWindows()) {
        std::lock_guard lock(window->mutex);
        if (isInterface && (window->interfaceClass.empty() ||
                            !sameInterfaceClass(window->interfaceClass, message.classGuid)))
            continue;
        window->queue.push_back(message);
    }
}

void SimNotificationHub::broadcastVolume(uint32_t event, uint32_t unitMask) {
    broadcast(volumeMessage(event, unitMask));
}

void SimNotificationHub::broadcastInterface(uint32_t event, const std::string& classGuid,
                                            const std::string& path) {
    broadcast(interfaceMessage(event, classGuid, path));
}

void SimNotificationHub::broadcastResume() {
    DeviceMessage m;
    m.message = kWmPowerBroadcast;
    m.event = kPbtApmResumeSuspend;
    broadcast(m);
}

void SimNotificationHub::refuseWindows(bool refuse) {
    std::lock_guard lock(mutex_);
    refuseWindows_ = refuse;
}

void SimNotificationHub::refuseInterfaceRegistration(bool refuse) {
    std::lock_guard lock(mutex_);
    refuseRegistration_ = refuse;
}

size_t SimNotificationHub::windowCount() const { return liveWindows().size(); }

size_t SimNotificationHub::pendingMessages() const {
    size_t n = 0;
    for (const auto& window : liveWindows()) {
        std::lock_guard lock(window->mutex);
        n += window->queue.size();
    }
    return n;
}

std::vector<std::string> SimNotificationHub::windowClasses() const {
    std::vector<std::string> out;
    for (const auto& window : liveWindows()) out.push_back(window->className);
    return out;
}

}  // namespace machine::sim
