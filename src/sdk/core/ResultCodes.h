#pragma once
// The SDK's 32-bit result codes, shared by the facade, the transport and the format engine.
#include <cstdint>

namespace sdk {

using SdkResult = uint32_t;

constexpr SdkResult kResultSuccess = 0;
constexpr SdkResult kResultNoData = 1;            // no data / a vendor query failed
constexpr SdkResult kResultDeviceError = 3;       // device access or command failed
constexpr SdkResult kResultVolumeLockFailed = 7;  // a volume could not be locked or dismounted
constexpr SdkResult kResultNoDevice = 9;          // no key attached
constexpr SdkResult kResultWriteFailed = 17;      // writing the new layout failed
constexpr SdkResult kResultNotSupported = 21;     // family missing, firmware too old, no sector access
constexpr SdkResult kResultBufferTooSmall = 38;   // the needed length is written back
constexpr SdkResult kResultInvalidArgument = 39;
constexpr SdkResult kResultNoDriveLetter = 40;

}  // namespace sdk
