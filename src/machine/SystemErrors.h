#pragma once
// The system's error codes beyond the registry's (Registry.h), as the storage calls leave them
// in the calling thread's last error (LastError.h).
#include <cstdint>

#include "machine/Registry.h"  // the codes both share: 2, 5, 6, 87

namespace machine {

constexpr uint32_t kErrorInvalidFunction = 1;
constexpr uint32_t kErrorPathNotFound = 3;
constexpr uint32_t kErrorInvalidDrive = 15;
constexpr uint32_t kErrorWriteProtect = 19;
constexpr uint32_t kErrorNotReady = 21;
constexpr uint32_t kErrorGenFailure = 31;
constexpr uint32_t kErrorSharingViolation = 32;
constexpr uint32_t kErrorNotSupported = 50;
constexpr uint32_t kErrorCannotMake = 82;  // no free directory entry
constexpr uint32_t kErrorDiskFull = 112;
constexpr uint32_t kErrorSemTimeout = 121;  // a command that did not end in its time
constexpr uint32_t kErrorInsufficientBuffer = 122;
constexpr uint32_t kErrorInvalidName = 123;
constexpr uint32_t kErrorModNotFound = 126;
constexpr uint32_t kErrorProcNotFound = 127;
constexpr uint32_t kErrorLabelTooLong = 154;
constexpr uint32_t kErrorNotLocked = 158;
constexpr uint32_t kErrorFileTooLarge = 223;
constexpr uint32_t kErrorNoAccess = 998;  // an address that does not lie in mapped memory
constexpr uint32_t kErrorUnrecognizedVolume = 1005;
constexpr uint32_t kErrorIoDevice = 1117;
constexpr uint32_t kErrorDeviceNotConnected = 1167;
constexpr uint32_t kErrorFileCorrupt = 1392;

}  // namespace machine
