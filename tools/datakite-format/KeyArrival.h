#pragma once
// The SDK started on the current machine with a device listener, as the window starts it: the
// accepted vendor and product texts from the UI description, and each key that connects judged
// by the acceptance checks. The first key decides; an accepted one is handed out once it has its
// drive and discovery has settled (no news of it for a second), as a user sees it in the window
// before pressing Start. Both the simulated and the real Datakite of this tool arrive through it.
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "sdk/core/DeviceHandle.h"
#include "sdk/discovery/DeviceListener.h"

namespace dkformat {

class KeyArrival : private sdk::DeviceListener {
public:
    enum class Arrival {
        Accepted,  // one of ours, with a firmware this utility formats
        Refused,   // the acceptance checks turned it away
        None,      // nothing arrived in time
    };

    // Starts the SDK and listens.
    KeyArrival();
    // Stops listening and stops the SDK.
    ~KeyArrival() override;
    KeyArrival(const KeyArrival&) = delete;
    KeyArrival& operator=(const KeyArrival&) = delete;

    // Whether the SDK watches the machine's devices at all (not on NT 4).
    bool Watching() const { return watching_; }
    // Waits (scaled milliseconds) for the listener to hear of a key.
    Arrival WaitForKey(uint32_t timeoutMs);
    // The listener's key, once accepted.
    sdk::DeviceHandle Handle() const;
    // Keys connected so far (accepted or not).
    int KeysSeen() const;

private:
    void DeviceConnected(sdk::DeviceHandle device) override;
    void DeviceDisconnected(sdk::DeviceHandle) override {}
    void DeviceChanged(sdk::DeviceHandle device) override;
    bool Settled() const;  // under mutex_

    bool watching_ = false;
    mutable std::mutex mutex_;
    std::condition_variable arrived_;
    Arrival arrival_ = Arrival::None;
    sdk::DeviceHandle handle_;
    int seen_ = 0;
    uint64_t lastNews_ = 0;  // os::tickCount64() of the last callback
};

}  // namespace dkformat
