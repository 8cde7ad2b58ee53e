#pragma once
// Why the key watch turned a device away, in a user's words: which texts or which firmware the
// device showed against what this utility accepts. A front end without the window's silence
// about foreign devices (a command-line tool) prints it after its own text.
#include <string>

#include "bootutility/job/KeyWatch.h"
#include "sdk/core/DeviceHandle.h"

namespace bootutility::job {

// Asked on the SDK's thread while the device is still known to it.
std::string RefusalReason(const sdk::DeviceHandle& device, KeyRefusal why,
                          const AcceptedTexts& accepted);

}  // namespace bootutility::job
