#pragma once
// CSDKUtils' readiness wait: blocks until a key answers sector requests again, as it must after
// a format before anything else is sent to it. The key is asked with REQUEST SENSE (on Windows
// 98 SE through the USB storage driver's unit-ready query) every 100 ms, every 1000 ms on Windows
// Me. Without raw disk access there is nothing to ask and the answer is yes at once.
//
// Bounded: a key that never becomes ready would otherwise hold the calling thread for good. After
// kReadyWaitLimitMs of attempts the answer is no.
#include <cstdint>

#include "machine/Handle.h"

namespace sdk {

constexpr uint32_t kReadyWaitLimitMs = 30000;

// True when the key on handle is ready; false when a REQUEST SENSE fails or the bound is reached.
// platformType is the caller's (PlatformInfo's kPlatformType... values). Logs its outcome at
// DEBUG level.
bool WaitForReady(machine::Handle handle, uint32_t platformType);

}  // namespace sdk
