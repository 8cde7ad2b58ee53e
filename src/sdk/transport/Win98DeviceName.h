#pragma once
// The Windows 98 device name of a key's drive: the registry's device enumeration leads from the
// drive letter to the hardware key of the volume, and from its USB identity (the 17 characters
// after a fixed 57-character prefix, and the 16 after one more) to the driver's symbolic name.
// The name found is "\\.\" followed by that symbolic name.
#include <cstddef>
#include <cstdint>
#include <functional>

namespace machine {
class Registry;
}

namespace sdk {

constexpr uint32_t kWin98NameFound = 0;
constexpr uint32_t kWin98NameNotFound = 1;
constexpr uint32_t kWin98NameBufferTooSmall = 38;  // the buffer must hold at least 128 bytes
constexpr size_t kWin98NameMinBuffer = 128;

// Tries each drive of driveMask (bit 0 = A) that accept takes, in order A to Z.
uint32_t LookupWin98DeviceName(machine::Registry& registry, uint32_t driveMask,
                               const std::function<bool(unsigned drive)>& accept, char* name,
                               size_t size);

}  // namespace sdk
