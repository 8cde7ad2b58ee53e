#pragma once
// The descriptors the virtual Datakite shows on the USB bus: one high-speed device, one
// configuration with two interfaces. Interface 0 is bulk-only mass storage (the key's SCSI
// target), interface 1 the key's HID interface (63-byte reports with report ID 0, that is 62
// bytes on the wire, in both directions). The identity is the key's as the simulated PC shows
// it: the maker's vendor and product IDs and the HID interface's strings.
#include <cstdint>
#include <optional>
#include <vector>

#include "machine/sim/hid/SimHidDevice.h"

namespace vdk {

using Bytes = std::vector<uint8_t>;

namespace usb {
constexpr uint8_t kStorageInterface = 0;
constexpr uint8_t kHidInterface = 1;
constexpr uint8_t kBulkIn = 0x81;
constexpr uint8_t kBulkOut = 0x02;
constexpr uint8_t kInterruptIn = 0x83;
constexpr uint8_t kInterruptOut = 0x04;
constexpr uint16_t kBulkPacketSize = 512;
constexpr uint16_t kInterruptPacketSize = 64;
constexpr uint16_t kControlPacketSize = 64;
// Every 2^(4-1) microframes: once a millisecond.
constexpr uint8_t kInterruptInterval = 4;
constexpr uint8_t kHidReportBytes = 62;

constexpr uint8_t kDescriptorDevice = 1;
constexpr uint8_t kDescriptorConfiguration = 2;
constexpr uint8_t kDescriptorString = 3;
constexpr uint8_t kDescriptorHid = 0x21;
constexpr uint8_t kDescriptorHidReport = 0x22;
}  // namespace usb

class UsbDescriptors {
public:
    explicit UsbDescriptors(machine::sim::HidIdentity identity);

    Bytes device() const;
    Bytes configuration() const;
    // String 0 is the language list (US English); 1 manufacturer, 2 product, 3 serial.
    std::optional<Bytes> string(uint8_t index) const;
    Bytes hidClass() const;  // the HID descriptor, as inside the configuration
    static Bytes hidReport();

    uint16_t vendorId() const { return identity_.attributes.vendorId; }
    uint16_t productId() const { return identity_.attributes.productId; }
    uint16_t deviceVersion() const { return identity_.attributes.versionNumber; }

private:
    machine::sim::HidIdentity identity_;
};

}  // namespace vdk
