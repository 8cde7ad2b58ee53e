/*
 * Folds connection and disconnection events into one record per key and tells subscribed listeners
 * the verdict. Events arrive through DeviceConnected and DeviceDisconnected, which move records
 * between connected_ and known_ instead of destroying them. New listeners wait in waiting_ until
 * the poll thread calls HandOverListeners, which replays every connected key to each one before
 * subscribing it. One lock covers both maps, the listener lists, the queue and the hand-over
 * state, and callbacks run under it.
 */
#include "sdk/discovery/ZAVADOV.h"

#include <algorithm>
#include <bit>

#include "sdk/discovery/DevicePollThread.h"
#include "sdk/transport/HIDHandleMgr.h"
#include "sdk/core/PlatformInfo.h"
#include "sdk/core/RawDiskAccess.h"
#include "sdk/support/Log.h"
#include "sdk/support/Singleton.h"
#include "sdk/support/SyncLock.h"

namespace sdk {

namespace {

// An adapter is subscribed under each of these three codes together, and RemoveAdapter drops it
// from every list.
constexpr uint32_t kNotificationCodes[] = {kNotifyConnected, kNotifyDisconnected, kNotifyChanged};

}  // namespace

ZAVADOV& ZAVADOV::Instance() { return Singleton<ZAVADOV>::Instance(); }
ZAVADOV* ZAVADOV::InstanceIfCreated() { return Singleton<ZAVADOV>::InstanceIfCreated(); }

ZAVADOV::ZAVADOV() = default;
ZAVADOV::~ZAVADOV() = default;

void ZAVADOV::RegisterListener(DeviceListener& listener) {
    // The poll thread is started before the lock is taken, since only that thread hands queued
    // listeners over.
    CDevicePollThread::Instance().StartIfStopped();
    CSyncLock lock(lock_);
    waiting_.push_back(&listener.Adapter());
}

void ZAVADOV::HandOverListeners() {
    CSyncLock lock(lock_);
    // One at a time from the queue itself: a replayed callback may unregister a waiting
    // listener (or register one, which is then handed over in this pass too).
    while (!waiting_.empty()) {
        CListenerAdapter* adapter = waiting_.front();
        // Taken off the queue before its replay, so a callback that registers another listener
        // cannot hand this one over twice.
        waiting_.erase(waiting_.begin());
        HandOver(*adapter);
    }
}

void ZAVADOV::HandOver(CListenerAdapter& adapter) {
    CSyncLock lock(lock_);
    handingOver_ = &adapter;
    handOverCancelled_ = false;
    // Replay first, so a listener that comes while keys are present learns of them at once.
    std::vector<DeviceHandle> present;
    // The handles are collected first, so the replay walks its own vector while listener callbacks
    // run.
    for (auto& [serial, record] : connected_) present.emplace_back(record.get());
    for (const DeviceHandle& device : present) {
        if (handOverCancelled_) break;  // the listener left during its own replay
        try {
            adapter.Listener().DeviceConnected(device);
        } catch (...) {
            // A listener's failure must not reach the poll thread.
        }
    }
    if (!handOverCancelled_) {
        for (uint32_t code : kNotificationCodes) listeners_[code].push_back(&adapter);
    }
    handingOver_ = nullptr;
}

void ZAVADOV::RemoveAdapter(CListenerAdapter& adapter) {
    CSyncLock lock(lock_);
    // A callback running inside Deliver or HandOver enters this same lock; the flag makes the
    // unfinished hand-over skip its remaining replay and the subscription.
    if (handingOver_ == &adapter) handOverCancelled_ = true;
    std::erase(waiting_, &adapter);
    for (auto& [code, list] : listeners_) std::erase(list, &adapter);
}

void ZAVADOV::Deliver(uint32_t code, DeviceHandle device) {
    CSyncLock lock(lock_);
    const auto found = listeners_.find(code);
    if (found == listeners_.end()) return;
    // A callback may unregister listeners (its own or others): walk a copy and skip whoever
    // left meanwhile.
    const std::vector<CListenerAdapter*> adapters = found->second;
    for (CListenerAdapter* adapter : adapters) {
        const auto& current = listeners_[code];
        // Looked up again for each adapter, because an earlier callback may have removed a later
        // adapter from the live list.
        if (std::find(current.begin(), current.end(), adapter) == current.end()) continue;
        try {
            adapter->Dispatch(*this, device, code);
        } catch (...) {
            // Dropped: one failing listener must not keep the others from being told.
        }
    }
}

bool ZAVADOV::SameKey(const DeviceRecord& stored, const DeviceRecord& other) {
    if (!stored.Serial().empty() && stored.Serial() == other.Serial()) return true;
    // Any shared drive letter matches: a stored mask of 0x06 and an event mask of 0x04 share drive
    // bit 2.
    if ((stored.DriveMask() & other.DriveMask()) != 0) return true;
    // Two empty interface paths say nothing: a volume event of another drive would otherwise
    // match every key that has no interface path.
    if (!other.Serial().empty()) return false;
    const std::string path = other.Path(0);
    return !path.empty() && path == stored.Path(0);
}

// Drives are added to the stored mask and never taken away here; only the event's own device-type
// slot and an empty interface path are overwritten.
void ZAVADOV::Join(DeviceRecord& stored, const DeviceRecord& other) {
    if (stored.DriveMask() != other.DriveMask())
        stored.SetDriveMask(stored.DriveMask() | other.DriveMask());
    stored.SetStatus(other.Status());
    const uint32_t slot = other.DeviceType();
    stored.SetPath(slot, other.Path(slot));
    if (stored.Path(0).empty()) stored.SetPath(0, other.Path(0));
}

uint32_t ZAVADOV::DeviceConnected(const DeviceRecord* record) {
    if (record == nullptr) {
        RIDIDO_LOG(kLogDebug, "ZAVADOV::DeviceConnected - device with no serial number");
        return kNotifyNothing;
    }
    const std::string& serial = record->Serial();
    // Only serials of exactly kSerialLength characters are tracked, so each record in both maps is
    // keyed by such a serial.
    if (serial.size() != kSerialLength) {
        RIDIDO_LOG(kLogDebug,
                   "ZAVADOV::DeviceConnected - wierd serial number, not in the context of "
                   "transparent reconnection");
        return kNotifyNothing;
    }
    CSyncLock lock(lock_);
    if (const auto found = connected_.find(serial); found != connected_.end()) {
        // A connected record with no-device status gives no notification and takes nothing from
        // the event.
        if (found->second->Status() == kStatusNoDevice) return kNotifyNothing;
        Join(*found->second, *record);
        return kNotifyChanged;
    }
    std::unique_ptr<DeviceRecord> stored;
    // A returning key gets its earlier record back, so handles given out before its disconnection
    // still point at it.
    if (auto known = known_.find(serial); known != known_.end()) {
        stored = std::move(known->second);
        known_.erase(known);
        Join(*stored, *record);
    } else {
        stored = std::make_unique<DeviceRecord>(*record);
        stored->BuildApiRegistry();
    }
    connected_.emplace(serial, std::move(stored));
    return kNotifyConnected;
}

ZAVADOV::RecordMap::iterator ZAVADOV::FindConnected(const DeviceRecord& record) {
    if (!record.Serial().empty()) {
        const auto found = connected_.find(record.Serial());
        if (found != connected_.end()) return found;
    }
    // When the serial finds no record, matching falls back to shared drives or the interface path,
    // for volume events without a serial.
    return std::find_if(connected_.begin(), connected_.end(),
                        [&](const auto& entry) { return SameKey(*entry.second, record); });
}

uint32_t ZAVADOV::DeviceDisconnected(const DeviceRecord* record, uint32_t platform) {
    if (record == nullptr) return kNotifyNothing;
    CSyncLock lock(lock_);
    const auto found = FindConnected(*record);
    const std::string serial = found != connected_.end() ? found->first : std::string();
    // The HID handle is closed even when the key is kept connected below.
    if (!serial.empty()) CHIDHandleMgr::Instance().CloseHandle(serial);
    if (found == connected_.end()) return kNotifyNothing;
    if (KeepsKeyConnected(*found->second, *record, platform)) return kNotifyChanged;
    std::unique_ptr<DeviceRecord> stored = std::move(found->second);
    connected_.erase(found);
    stored->SetStatus(kStatusNoDevice);
    stored->SetDriveMask(0);
    stored->ResetPaths();
    // Status, drives and paths are cleared, but the record stays in known_ under its serial for a
    // reconnection to reuse.
    known_[serial] = std::move(stored);
    return kNotifyDisconnected;
}

// Windows 2000 and XP in HID-only mode: one of several volumes of a key went away, the key
// itself is still there.
bool ZAVADOV::KeepsKeyConnected(const DeviceRecord& stored, const DeviceRecord& event,
                                uint32_t platform) {
    if (platform < kPlatformTypeWin2000Sp12 || platform > kPlatformTypeWinXP || HasRawDiskAccess())
        return false;
    const uint32_t storedMask = stored.DriveMask();
    const uint32_t eventMask = event.DriveMask();
    const uint32_t shifted = (eventMask << 1) & ((1u << kDriveCount) - 1);
    // With a stored mask of 0x06 and an event of 0x04, shifted is 0x08, two drives beat one and 6
    // < 8, so the key stays; an event of 0x02 gives shifted 0x04 and 6 < 4 fails.
    return std::popcount(storedMask) > std::popcount(eventMask) && storedMask < shifted;
}

DeviceHandle ZAVADOV::MakeHandle(const DeviceRecord& record) {
    CSyncLock lock(lock_);
    const std::string& serial = record.Serial();
    if (!serial.empty()) {
        if (const auto found = connected_.find(serial); found != connected_.end())
            return DeviceHandle(found->second.get());
        if (const auto found = known_.find(serial); found != known_.end())
            return DeviceHandle(found->second.get());
        // A record with a serial is matched by serial alone: no drive or path fallback.
        return DeviceHandle();
    }
    // Connected records are searched before known ones, so a live record wins over a departed one
    // of the same drives.
    for (const RecordMap* map : {&connected_, &known_}) {
        for (const auto& [key, stored] : *map)
            if (SameKey(*stored, record)) return DeviceHandle(stored.get());
    }
    return DeviceHandle();
}

bool ZAVADOV::Holds(const std::string& serial) const {
    CSyncLock lock(lock_);
    return connected_.count(serial) != 0 || known_.count(serial) != 0;
}

size_t ZAVADOV::ConnectedCount() const {
    CSyncLock lock(lock_);
    return connected_.size();
}

size_t ZAVADOV::KnownCount() const {
    CSyncLock lock(lock_);
    return known_.size();
}

}  // namespace sdk
