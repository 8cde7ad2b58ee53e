/*
 * Keeps the queue of pending device events under one lock. RegisterEvent merges or copies incoming
 * events, and Process runs one pass over them. An executed event calls back DeviceConnected or
 * DeviceDisconnected, which ask ZAVADOV for a code and a handle and deliver them to the listeners.
 * Stop empties the queue.
 */
#include "sdk/discovery/DevicePollImpl.h"

#include "sdk/discovery/ZAVADOV.h"
#include "sdk/support/Log.h"
#include "sdk/support/SyncLock.h"

namespace sdk {

namespace {

// The key's serial as the registry knows it (an event of a volume may not carry one).
const char* SerialOf(const DeviceHandle& device, const DeviceRecord& record) {
    // A null handle falls back to the event's own record.
    return (device.IsNull() ? record : *device.Record()).Serial().c_str();
}

}  // namespace

CDevicePollImpl::CDevicePollImpl(uint32_t platform) : platform_(platform) {}
CDevicePollImpl::~CDevicePollImpl() = default;

void CDevicePollImpl::RegisterEvent(const DeviceEvent& event) {
    CSyncLock lock(lock_);
    RIDIDO_LOG(kLogDebug, "CDevicePollImpl::RegisterEvent - event registered");
    for (auto& queued : queue_) {
        if (queued->Matches(event)) {
            // Only the first match merges; the incoming event's record is not copied into the
            // queued one.
            queued->Merge(event);
            return;
        }
    }
    queue_.push_back(event.Clone());
    // count_ mirrors the queue length and is what EventCount reports.
    ++count_;
}

void CDevicePollImpl::Process() {
    CSyncLock lock(lock_);
    for (auto it = queue_.begin(); it != queue_.end();) {
        DeviceEvent& event = **it;
        const bool ready = event.TestReady();
        // Counted after the test, so an event not ready at count 249 reaches 250 and is erased. An
        // event marked invalid during the test reaches 251 and is dropped, unless it reported
        // ready.
        event.CountPass();
        if (ready) {
            event.Execute(*this);
        } else if (event.IsAlive()) {
            ++it;
            continue;
        }
        it = queue_.erase(it);
        --count_;
        RIDIDO_LOG(kLogDebug, "CDevicePollImpl::Process - event removed, %d events left",
                   static_cast<int>(count_));
    }
}

size_t CDevicePollImpl::EventCount() const {
    CSyncLock lock(lock_);
    return count_;
}

void CDevicePollImpl::DeviceConnected(DeviceRecord& record) {
    RIDIDO_LOG(kLogDebug, "CDevicePollImpl::DeviceConnected - processing connection event for %s",
               record.Serial().c_str());
    ZAVADOV& registry = ZAVADOV::Instance();
    const uint32_t code = registry.DeviceConnected(&record);
    // kNotifyNothing means ZAVADOV has nothing for the listeners, so no handle is made.
    if (code == kNotifyNothing) return;
    const DeviceHandle device = registry.MakeHandle(record);
    RIDIDO_LOG(kLogDebug, "CDevicePollImpl::DeviceConnected - calling listener's callback with device %s",
               SerialOf(device, record));
    try {
        registry.Deliver(code, device);
    } catch (...) {
        // Listener failures never reach the poll thread's loop.
    }
}

void CDevicePollImpl::DeviceDisconnected(DeviceRecord& record) {
    RIDIDO_LOG(kLogDebug,
               "CDevicePollImpl::DeviceDisconnected - processing disconnection event for %s",
               record.Serial().c_str());
    ZAVADOV& registry = ZAVADOV::Instance();
    // Made first, while the registry still finds the key among the connected ones.
    const DeviceHandle device = registry.MakeHandle(record);
    const uint32_t code = registry.DeviceDisconnected(&record, platform_);
    if (code == kNotifyNothing) return;
    RIDIDO_LOG(kLogDebug,
               "CDevicePollImpl::DeviceDisconnected - calling listener's callback with device %s",
               SerialOf(device, record));
    try {
        registry.Deliver(code, device);
    } catch (...) {
    }
}

void CDevicePollImpl::Stop() { ClearQueue(); }

void CDevicePollImpl::ClearQueue() {
    CSyncLock lock(lock_);
    queue_.clear();
    count_ = 0;
}

}  // namespace sdk
