#pragma once
// Sector access in HID-only mode (no raw disk access): nothing reaches the key. Write, Read and
// GetGeometry answer 21 (not supported), the capacities 0.
#include "sdk/transport/SectorAccess.h"

namespace sdk {

class HidOnlySectorAccess : public SectorAccess {
public:
    uint32_t Write(machine::Handle, const uint8_t*, uint32_t, uint8_t) override;
    uint32_t Read(machine::Handle, uint8_t*, uint32_t, uint8_t) override;
    uint32_t GetGeometry(machine::Handle, uint8_t&, uint16_t&, uint8_t&) override;
    uint32_t GetCapacityKiB(machine::Handle) override { return 0; }
    uint32_t GetSectorCount(machine::Handle) override { return 0; }
};

}  // namespace sdk
