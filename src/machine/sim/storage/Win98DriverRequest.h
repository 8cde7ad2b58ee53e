#pragma once
// The Windows 98 USB storage driver's private request on a key's device handle: the execute
// blocks (32 bytes, or 36 with a logical unit) whose addresses are resolved through the address
// window, and the driver query about the unit's readiness.
#include <cstdint>
#include <memory>
#include <vector>

#include "machine/sim/key/SimKey.h"
#include "machine/sim/storage/IoOutcome.h"
#include "machine/sim/storage/StorageDescription.h"

namespace machine::sim {

// units in logical-unit order.
IoOutcome runWin98Request(const std::vector<std::shared_ptr<SimKey>>& units,
                          const Win98DriverDescription& driver, const void* in, uint32_t inSize,
                          void* out, uint32_t outSize);

}  // namespace machine::sim
