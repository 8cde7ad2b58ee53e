#pragma once
// Whether the device behind a record is a supported key: the validator is chosen by the
// record's device type and the access mode, the device is opened where the validator asks it,
// and the verdict comes back (Verdict.h). A valid device's record is filled.
#include <cstdint>

#include "sdk/core/Verdict.h"

namespace sdk {

class CDeviceValidator;
class DeviceRecord;

// CD-ROM volume: SCSI with raw access, else the "serial" file; HID interface: its reports;
// removable or other volume: SCSI with raw access, else the volume serial number.
CDeviceValidator& ChooseValidator(const DeviceRecord& record, bool rawDiskAccess);
// platform: PlatformInfo's type, which some checks depend on.
uint32_t ValidateDevice(DeviceRecord& record, uint32_t platform);

}  // namespace sdk
