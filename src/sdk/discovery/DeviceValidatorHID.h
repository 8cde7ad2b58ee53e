#pragma once
// Whether a HID interface is a key's, as discovery asks it (the check itself is the transport's
// CheckHidInterface).
#include <cstdint>

#include "sdk/discovery/DeviceValidator.h"

namespace sdk {

class CDeviceValidatorHID : public CDeviceValidator {
public:
    uint32_t Validate(const ValidationTarget& target, DeviceRecord& record) override;
    // kVerdictUndecided when the interface is not open.
    static uint32_t Check(CHidDeviceFile& device);
};

}  // namespace sdk
