#pragma once
// Validation of a key's CD-ROM volume in HID-only mode: the identity comes from the file
// "serial" in the volume's root (serial 16 bytes, manufacturer 8, product 16); the firmware of
// such keys is 1.11.
#include "sdk/discovery/DeviceValidator.h"

namespace sdk {

class CDeviceValidatorCD : public CDeviceValidator {
public:
    uint32_t Validate(const ValidationTarget& target, DeviceRecord& record) override;
};

}  // namespace sdk
