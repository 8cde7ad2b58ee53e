#pragma once
// Whether a HID interface is a key's: its report descriptor must declare 5 input and 69 output
// data indices and exactly three input values, of the vendor pages 0xFF00, 0xFE00 and 0xFD00 in
// that order.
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
