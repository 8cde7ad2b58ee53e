/*
 * Composes the simulated key as a USB device and answers endpoint 0 control transfers. control()
 * routes on the type bits of bmRequestType: standard requests go to standard() for descriptors,
 * status and clearing a halt, and class requests go to classRequest() for mass storage on
 * interface 0 or HID on interface 1. Any other type stalls. The descriptors, the bulk-only storage
 * and the HID function are all built on the same SimKey. A result is either a stall or a
 * successful reply whose data is cut to wLength.
 */
#include "VirtualDatakite.h"

#include <algorithm>

namespace vdk {

namespace {

using machine::sim::SimHidKeyInterface;

// bmRequestType's type and recipient.
constexpr uint8_t kTypeMask = 0x60;
constexpr uint8_t kTypeStandard = 0x00;
constexpr uint8_t kTypeClass = 0x20;
constexpr uint8_t kRecipientMask = 0x1F;
constexpr uint8_t kRecipientInterface = 1;
constexpr uint8_t kRecipientEndpoint = 2;

constexpr uint8_t kGetStatus = 0;
constexpr uint8_t kClearFeature = 1;
constexpr uint8_t kGetDescriptor = 6;
constexpr uint16_t kEndpointHalt = 0;

// Class requests: bulk-only mass storage on interface 0, HID on interface 1.
constexpr uint8_t kGetMaxLun = 0xFE;
constexpr uint8_t kMassStorageReset = 0xFF;
constexpr uint8_t kSetReport = 0x09;
constexpr uint8_t kSetIdle = 0x0A;
constexpr uint8_t kOutputReport = 2;

// A stall carries no data. A default-constructed result ({}) means success with no data stage.
ControlResult stall() { return {true, {}}; }

// The reply is cut to what the host asked for. For example, a host that reads the configuration
// descriptor with length 9 gets only the first 9 bytes and learns the total length from bytes 2
// and 3. Shorter data is sent as it is.
ControlResult reply(std::vector<uint8_t> data, uint16_t length) {
    if (data.size() > length) data.resize(length);
    return {false, std::move(data)};
}

}  // namespace

// The identity is derived twice from the same settings, once for the descriptors and once for the
// HID interface, so the two agree.
VirtualDatakite::VirtualDatakite(std::shared_ptr<machine::sim::SimKey> key)
    : key_(key),
      descriptors_(SimHidKeyInterface::keyIdentity(key->settings())),
      storage_(key),
      hid_(std::make_shared<SimHidKeyInterface>(
          key, SimHidKeyInterface::keyIdentity(key->settings()))) {}

// A bus reset affects only the storage function; the HID function is not touched.
void VirtualDatakite::reset() { storage_.busReset(); }

ControlResult VirtualDatakite::control(const ControlSetup& setup,
                                       std::span<const uint8_t> dataOut) {
    switch (setup.requestType & kTypeMask) {
        case kTypeStandard: return standard(setup);
        case kTypeClass: return classRequest(setup, dataOut);
        default: return stall();
    }
}

std::optional<std::vector<uint8_t>> VirtualDatakite::descriptor(const ControlSetup& s) const {
    // The high byte of wValue selects the descriptor type and the low byte its index. For example,
    // 0x0302 is string 2, the product name.
    const auto type = static_cast<uint8_t>(s.value >> 8);
    const auto index = static_cast<uint8_t>(s.value);
    // The HID class and report descriptors are requested with the interface as recipient. Only
    // interface 1 has them; any other interface stalls.
    if ((s.requestType & kRecipientMask) == kRecipientInterface) {
        if (s.index != usb::kHidInterface) return std::nullopt;
        if (type == usb::kDescriptorHidReport) return UsbDescriptors::hidReport();
        if (type == usb::kDescriptorHid) return descriptors_.hidClass();
        return std::nullopt;
    }
    switch (type) {
        case usb::kDescriptorDevice: return descriptors_.device();
        case usb::kDescriptorConfiguration:
            // The device has a single configuration, so only index 0 is answered.
            if (index != 0) return std::nullopt;
            return descriptors_.configuration();
        case usb::kDescriptorString: return descriptors_.string(index);
        default: return std::nullopt;  // no device qualifier: a high-speed-only device
    }
}

ControlResult VirtualDatakite::standard(const ControlSetup& s) {
    switch (s.request) {
        case kGetDescriptor: {
            auto d = descriptor(s);
            return d ? reply(std::move(*d), s.length) : stall();
        }
        // Two zero bytes are returned whatever the recipient.
        case kGetStatus: return reply({0, 0}, s.length);
        case kClearFeature:
            // Only ENDPOINT_HALT on an endpoint is accepted. The low byte of wIndex, the endpoint
            // address, goes to the storage function; any other feature stalls.
            if ((s.requestType & kRecipientMask) == kRecipientEndpoint &&
                s.value == kEndpointHalt) {
                storage_.clearHalt(static_cast<uint8_t>(s.index));
                return {};
            }
            return stall();
        default: return stall();
    }
}

ControlResult VirtualDatakite::classRequest(const ControlSetup& s,
                                            std::span<const uint8_t> dataOut) {
    if ((s.requestType & kRecipientMask) != kRecipientInterface) return stall();
    if (s.index == usb::kStorageInterface) {
        // Replies 0, meaning a single logical unit.
        if (s.request == kGetMaxLun) return reply({0}, s.length);
        if (s.request == kMassStorageReset) {
            storage_.reset();
            return {};
        }
        return stall();
    }
    if (s.index == usb::kHidInterface) {
        // SET_IDLE is accepted with no effect and no data.
        if (s.request == kSetIdle) return {};
        // Report type 2 (output) in the high byte of wValue. The data stage goes to the HID
        // function, and the request stalls when that function rejects it.
        if (s.request == kSetReport && (s.value >> 8) == kOutputReport) {
            return {!hid_.output(dataOut), {}};
        }
    }
    return stall();  // GET_REPORT among others: the key has no feature or polled reports
}

}  // namespace vdk
