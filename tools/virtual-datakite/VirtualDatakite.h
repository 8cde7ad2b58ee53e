#pragma once
// One simulated Datakite as a composite USB device: the descriptors, the control requests of
// endpoint 0, bulk-only mass storage on the key's SCSI target and the key's HID interface, all
// on one SimKey. Knows nothing of the wire that carries it (RedirLink.h does).
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "BulkOnlyStorage.h"
#include "HidFunction.h"
#include "UsbDescriptors.h"
#include "machine/sim/hid/SimHidKeyInterface.h"
#include "machine/sim/key/SimKey.h"

namespace vdk {

struct ControlSetup {
    uint8_t requestType = 0;
    uint8_t request = 0;
    uint16_t value = 0;
    uint16_t index = 0;
    uint16_t length = 0;
};

struct ControlResult {
    bool stall = false;
    std::vector<uint8_t> data;  // data-in replies, at most setup.length bytes
};

class VirtualDatakite {
public:
    explicit VirtualDatakite(std::shared_ptr<machine::sim::SimKey> key);

    // One control transfer on endpoint 0 (SET_ADDRESS, SET_CONFIGURATION and SET_INTERFACE are
    // the link's business: a one-configuration device without alternate settings).
    ControlResult control(const ControlSetup& setup, std::span<const uint8_t> dataOut);

    const UsbDescriptors& descriptors() const { return descriptors_; }
    BulkOnlyStorage& storage() { return storage_; }
    HidFunction& hid() { return hid_; }
    machine::sim::SimKey& key() { return *key_; }
    // A bus reset or a fresh plug-in.
    void reset();

private:
    std::optional<std::vector<uint8_t>> descriptor(const ControlSetup& setup) const;
    ControlResult standard(const ControlSetup& setup);
    ControlResult classRequest(const ControlSetup& setup, std::span<const uint8_t> dataOut);

    std::shared_ptr<machine::sim::SimKey> key_;
    UsbDescriptors descriptors_;
    BulkOnlyStorage storage_;
    HidFunction hid_;
};

}  // namespace vdk
