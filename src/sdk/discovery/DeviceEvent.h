#pragma once
// One device notification waiting in the poll queue until the key behind it is ready: what the
// notification told (a DeviceRecord), its kind and how often it was processed or merged. This
// class itself is the disconnection event; connection events derive from it.
#include <cstdint>
#include <memory>

#include "sdk/core/DeviceRecord.h"

namespace sdk {

class CDevicePollImpl;

constexpr uint32_t kEventConnection = 1;
constexpr uint32_t kEventDisconnection = 2;
// An event is alive while its count is below this; marking it invalid sets the count to it.
constexpr uint32_t kEventLifetime = 250;

class DeviceEvent {
public:
    explicit DeviceEvent(uint32_t kind);
    virtual ~DeviceEvent();

    // Another notification of the same key: count += 1, then the hook.
    virtual void Merge(const DeviceEvent& other);
    // True when the event may execute now.
    virtual bool TestReady();
    // Connection: status 0 and DeviceConnected; disconnection: status 9 and DeviceDisconnected.
    virtual void Execute(CDevicePollImpl& poll);
    // Whether both describe the same key.
    virtual bool Matches(const DeviceEvent& other) const;
    virtual std::unique_ptr<DeviceEvent> Clone() const;

    DeviceRecord& Record() { return record_; }
    const DeviceRecord& Record() const { return record_; }
    uint32_t Kind() const { return kind_; }
    bool IsConnection() const { return kind_ == kEventConnection; }
    uint32_t Count() const { return count_; }
    void SetCount(uint32_t count) { count_ = count; }
    // Counted once per processing pass.
    void CountPass() { ++count_; }
    bool IsAlive() const { return count_ < kEventLifetime; }
    // Dropped at its next pass without executing.
    void MarkInvalid() { count_ = kEventLifetime; }

protected:
    DeviceEvent(const DeviceEvent& other) = default;
    DeviceEvent& operator=(const DeviceEvent&) = delete;
    // Called by Merge after the count went up.
    virtual void OnMerge() {}

private:
    DeviceRecord record_;
    uint32_t kind_;
    uint32_t count_ = 0;
};

}  // namespace sdk
