#pragma once
// Start and stop of the SDK. The application starts it once at start-up and stops it at exit;
// tests may start and stop it any number of times in one process, each start seeing the
// machine that is current then.
#include "sdk/core/ResultCodes.h"

namespace sdk {

inline constexpr const char* kLogSinkName = "RIDIDO_LOG";
inline constexpr const char* kLogLineFormat = "[RIDIDO] [%t][%T]: %M";

// Registers the debug-output log sink, logs the start and creates the process-wide objects.
// Starting a started SDK does nothing. Throws CBadAllocation (only) when an object cannot be made.
SdkResult SdkInit();
// Stops what runs, logs the stop and releases every process-wide object, the logger last.
// Stopping a stopped SDK does nothing.
void SdkFini();
bool SdkStarted();

}  // namespace sdk
