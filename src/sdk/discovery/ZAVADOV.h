#pragma once
// The SDK's memory of keys. A key shows up as several notifications (its HID interface, one or
// more volumes) and may leave and come back; the registry folds them into one DeviceRecord per
// key, keyed by its 16-character serial, decides what the listeners are told and tells them.
// Records are never destroyed while the SDK runs (handles to them stay valid); they move between
// the connected and the known map.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "sdk/core/DeviceHandle.h"
#include "sdk/core/DeviceRecord.h"
#include "sdk/discovery/DeviceListener.h"
#include "sdk/support/SyncCriticalSection.h"

namespace sdk {

class ZAVADOV {
public:
    // The process-wide registry, made at SDK init; dropped with its records at SDK fini.
    static ZAVADOV& Instance();
    static ZAVADOV* InstanceIfCreated();

    ZAVADOV();
    ~ZAVADOV();
    ZAVADOV(const ZAVADOV&) = delete;
    ZAVADOV& operator=(const ZAVADOV&) = delete;

    // Starts the poll thread if needed and queues the listener for hand-over on it.
    void RegisterListener(DeviceListener& listener);
    // Poll thread, each pass: every queued listener is told of every connected key, then
    // subscribed to codes 0-2.
    void HandOverListeners();
    // Removes the adapter from the queue and from every list; waits for a delivery or a
    // hand-over in progress, so that no callback reaches it afterwards.
    void RemoveAdapter(CListenerAdapter& adapter);

    // The verdict for an executed connection or disconnection event (kNotify... codes).
    uint32_t DeviceConnected(const DeviceRecord* record);
    // platform: the PlatformInfo type discovery runs on (HID-only mode of 2000 and XP keeps a
    // key whose other volume remains).
    uint32_t DeviceDisconnected(const DeviceRecord* record, uint32_t platform);
    // A handle to the registry's record of the key the record describes; null when none.
    DeviceHandle MakeHandle(const DeviceRecord& record);
    // Calls every adapter subscribed under the code, in order. A listener that throws does not
    // keep the others from being told.
    void Deliver(uint32_t code, DeviceHandle device);

    // Whether two records describe the same key: the stored one and one from an event.
    static bool SameKey(const DeviceRecord& stored, const DeviceRecord& other);
    // The new record's drives, its own path and a missing interface path join the stored one.
    static void Join(DeviceRecord& stored, const DeviceRecord& other);

    // Whether a record of this serial is connected or known (the names it goes by are settled).
    bool Holds(const std::string& serial) const;
    size_t ConnectedCount() const;
    size_t KnownCount() const;

private:
    using RecordMap = std::map<std::string, std::unique_ptr<DeviceRecord>>;

    RecordMap::iterator FindConnected(const DeviceRecord& record);
    static bool KeepsKeyConnected(const DeviceRecord& stored, const DeviceRecord& event,
                                  uint32_t platform);
    void HandOver(CListenerAdapter& adapter);

    // One lock for the maps, the listener lists and the listeners waiting for their hand-over:
    // delivery and hand-over hold it, so a listener that unregisters waits until no callback of
    // it runs, and a callback that registers or unregisters listeners takes no other lock.
    mutable CSyncCriticalSection lock_;
    RecordMap connected_;
    RecordMap known_;
    std::map<uint32_t, std::vector<CListenerAdapter*>> listeners_;
    std::vector<CListenerAdapter*> waiting_;
    // The adapter whose replay runs, and whether it unregistered meanwhile.
    CListenerAdapter* handingOver_ = nullptr;
    bool handOverCancelled_ = false;
};

}  // namespace sdk
