#include "sdk/discovery/DeviceEvent.h"

#include "sdk/discovery/DevicePollImpl.h"

namespace sdk {

DeviceEvent::DeviceEvent(uint32_t kind) : kind_(kind) {}
DeviceEvent::~DeviceEvent() = default;

void DeviceEvent::Merge(const DeviceEvent& /*other*/) {
    ++count_;
    OnMerge();
}

bool DeviceEvent::TestReady() { return true; }

void DeviceEvent::Execute(CDevicePollImpl& poll) {
    if (IsConnection()) {
        record_.SetStatus(kStatusConnected);
        poll.DeviceConnected(record_);
    } else {
        record_.SetStatus(kStatusNoDevice);
        poll.DeviceDisconnected(record_);
    }
}

bool DeviceEvent::Matches(const DeviceEvent& other) const {
    // Equal drives; an empty mask says nothing (two HID interfaces both have none), so two
    // interface events compare by their paths instead.
    const uint32_t mask = record_.DriveMask();
    if (mask != 0 && mask == other.record_.DriveMask()) return true;
    if (record_.DeviceType() != kDeviceTypeHid) return false;
    const std::string path = record_.Path(0);
    return !path.empty() && path == other.record_.Path(0);
}

std::unique_ptr<DeviceEvent> DeviceEvent::Clone() const {
    return std::unique_ptr<DeviceEvent>(new DeviceEvent(*this));
}

}  // namespace sdk
