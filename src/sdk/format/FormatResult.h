#pragma once
// Result codes of the format entry points (0 is success).
#include <cstdint>

namespace sdk::format_result {

constexpr uint32_t kOk = 0;
constexpr uint32_t kQueryFailed = 1;      // the vendor query failed
constexpr uint32_t kDeviceError = 3;      // open, sector, geometry or capacity request failed
constexpr uint32_t kVolumeInUse = 7;      // a volume of the key could not be locked or dismounted
constexpr uint32_t kWriteFailed = 17;     // writing the new layout failed
constexpr uint32_t kNotSupported = 21;    // family missing or no sector access
constexpr uint32_t kInvalidRequest = 39;  // not a usable FormatRequest

}  // namespace sdk::format_result
