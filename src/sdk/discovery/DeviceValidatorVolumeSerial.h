#pragma once
// Validation of a removable volume in HID-only mode, where no command can reach the key through
// it: the volume is known by its serial number alone, written in decimal, with status 12. What
// the record already knows of manufacturer, product and firmware stays.
#include "sdk/discovery/DeviceValidator.h"

namespace sdk {

class CDeviceValidatorVolumeSerial : public CDeviceValidator {
public:
    uint32_t Validate(const ValidationTarget& target, DeviceRecord& record) override;
};

}  // namespace sdk
