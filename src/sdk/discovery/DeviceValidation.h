#pragma once
// Whether the device behind a record is a supported key: the validator is chosen by the
// record's device type and the access mode, the device is opened where the validator needs it,
// and the verdict comes back (Verdict.h). A valid device's record is filled.
#include <cstdint>

#include "sdk/discovery/Verdict.h"

namespace sdk {

class DeviceRecord;

uint32_t ValidateDevice(DeviceRecord& record);

}  // namespace sdk
