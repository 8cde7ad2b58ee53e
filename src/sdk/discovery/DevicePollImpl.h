#pragma once
// The poll queue: device events wait here until their key is ready, and ready events are handed
// to the registry, which tells the listeners. A platform implementation derives from it and
// feeds it from the system's notifications (CDevicePollWinHID).
#include <cstddef>
#include <list>
#include <memory>

#include "sdk/core/PlatformInfo.h"
#include "sdk/discovery/DeviceEvent.h"
#include "sdk/support/SyncCriticalSection.h"

namespace sdk {

class CDevicePollImpl {
public:
    // platform: the PlatformInfo type the implementation runs on, handed to the registry.
    explicit CDevicePollImpl(uint32_t platform = kPlatformTypeUnknown);
    virtual ~CDevicePollImpl();
    CDevicePollImpl(const CDevicePollImpl&) = delete;
    CDevicePollImpl& operator=(const CDevicePollImpl&) = delete;

    // Merges the event into the first queued event of the same key, or queues a copy of it.
    // The caller keeps its event.
    void RegisterEvent(const DeviceEvent& event);
    // One pass: tests every event, executes the ready ones and drops the expired ones.
    void Process();
    size_t EventCount() const;
    uint32_t Platform() const { return platform_; }

    // What an executed event does: ask the registry and tell the listeners.
    virtual void DeviceConnected(DeviceRecord& record);
    virtual void DeviceDisconnected(DeviceRecord& record);

    // The platform part, run on the poll thread: Start when the thread starts (false: it could
    // not), PumpMessages once per pass, Stop when the thread ends (the queue is cleared).
    virtual bool Start() { return true; }
    virtual void PumpMessages() {}
    virtual void Stop();

protected:
    void ClearQueue();

private:
    const uint32_t platform_;
    mutable CSyncCriticalSection lock_;
    std::list<std::unique_ptr<DeviceEvent>> queue_;
    size_t count_ = 0;
};

}  // namespace sdk
