#pragma once
// What the application implements to learn of keys, and how it registers. The callbacks run on
// the SDK's poll thread: they must hand their work to the application's own thread and return.
#include <cstdint>

#include "sdk/core/DeviceHandle.h"
#include "sdk/core/ResultCodes.h"

namespace sdk {

class ZAVADOV;
class DeviceListener;

// The registry's notification codes.
constexpr uint32_t kNotifyConnected = 0;     // a key became available
constexpr uint32_t kNotifyDisconnected = 1;  // a key is gone
constexpr uint32_t kNotifyChanged = 2;       // a connected key gained or lost an interface or volume
constexpr uint32_t kNotifyNothing = 3;       // nothing to report

// Sits in the registry's lists and points back at its listener.
class CListenerAdapter {
public:
    explicit CListenerAdapter(DeviceListener& listener) : listener_(listener) {}
    CListenerAdapter(const CListenerAdapter&) = delete;
    CListenerAdapter& operator=(const CListenerAdapter&) = delete;

    // Calls the listener's callback for codes 0, 1 and 2; other codes reach nobody.
    void Dispatch(ZAVADOV& registry, DeviceHandle device, uint32_t code);
    DeviceListener& Listener() const { return listener_; }

private:
    DeviceListener& listener_;
};

class DeviceListener {
public:
    DeviceListener();
    // Unregisters. A derived listener unregisters in its own destructor already, so that no
    // callback can reach it while its own part is being destroyed.
    virtual ~DeviceListener();
    DeviceListener(const DeviceListener&) = delete;
    DeviceListener& operator=(const DeviceListener&) = delete;

    virtual void DeviceConnected(DeviceHandle device) = 0;
    virtual void DeviceDisconnected(DeviceHandle device) = 0;
    // A connected key changed (an interface or volume joined it, or one of several left).
    virtual void DeviceChanged(DeviceHandle /*device*/) {}

    CListenerAdapter& Adapter() { return adapter_; }

private:
    CListenerAdapter adapter_;
};

// Starts the poll thread when it is not running and queues the listener for the poll thread,
// which first replays every connected key to it and then subscribes it to every notification.
// kResultInvalidArgument for a null listener.
SdkResult RegisterDeviceListener(DeviceListener* listener);
// Once this returns no callback of the listener runs or will run. Harmless when not registered.
void UnregisterDeviceListener(DeviceListener* listener);

}  // namespace sdk
