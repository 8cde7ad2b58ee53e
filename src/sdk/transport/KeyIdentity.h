#pragma once
// Constants of the key's maker that the transport needs.
#include <cstdint>

namespace sdk {

// The USB vendor ID of the key maker's devices (the Windows 98 storage driver is found by it).
constexpr uint32_t kKeyMakerUsbVendorId = 0x3A1D;

}  // namespace sdk
