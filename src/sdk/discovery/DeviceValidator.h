#pragma once
// The validators of device validation: each decides whether the device behind a record is a
// supported key and, when it is, fills the record's identity (Verdict.h). The SCSI and HID
// validators ask an opened device and answer kVerdictUndecided while it is not open; the two
// volume validators of HID-only mode read what the system knows of the volume.
#include <cstdint>
#include <memory>

#include "sdk/core/Verdict.h"

namespace sdk {

class CHidDeviceFile;
class DeviceFile;
class DeviceRecord;

// What a validator may ask: the opened volume (raw access) or the opened HID interface.
struct ValidationTarget {
    DeviceFile* volume = nullptr;
    CHidDeviceFile* hid = nullptr;
    uint32_t platform = 0;  // PlatformInfo's type, unknown unless the caller names it
};

class CDeviceValidator {
public:
    virtual ~CDeviceValidator() = default;
    virtual uint32_t Validate(const ValidationTarget& target, DeviceRecord& record) = 0;
};

}  // namespace sdk
