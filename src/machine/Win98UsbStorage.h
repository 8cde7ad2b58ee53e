#pragma once
// The request block of the Windows 98 USB storage driver's private request
// (kIoctlWin98UsbStorage): little-endian 32-bit fields; addresses are addresses of the address
// window (AddressWindow.h).
#include <cstddef>
#include <cstdint>

namespace machine::usb98 {

constexpr size_t kFunction = 0;
constexpr size_t kCdbAddress = 4;
constexpr size_t kCdbLength = 8;
constexpr size_t kDataAddress = 12;
constexpr size_t kDataLength = 16;
constexpr size_t kDataIn = 20;
constexpr size_t kStatusAddress = 24;
constexpr size_t kReserved = 28;
constexpr size_t kLun = 32;

constexpr size_t kBlockSize = 32;     // kFunctionExecute and kFunctionQuery
constexpr size_t kLunBlockSize = 36;  // kFunctionExecuteOnLun

constexpr uint32_t kFunctionExecute = 0;
constexpr uint32_t kFunctionQuery = 1;
constexpr uint32_t kFunctionExecuteOnLun = 2;

// The query the driver answers about the unit's readiness: function 1 with this value at
// offset 16.
constexpr uint32_t kQueryUnitReady = 6;

}  // namespace machine::usb98
