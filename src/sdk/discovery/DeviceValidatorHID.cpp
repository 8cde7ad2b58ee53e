/*
 * Discovery's HID validator: with no interface given it answers undecided, else CheckHidInterface
 * decides.
 */
#include "sdk/discovery/DeviceValidatorHID.h"

#include "sdk/transport/HidInterfaceCheck.h"

namespace sdk {

uint32_t CDeviceValidatorHID::Validate(const ValidationTarget& target, DeviceRecord& /*record*/) {
    return target.hid != nullptr ? Check(*target.hid) : kVerdictUndecided;
}

uint32_t CDeviceValidatorHID::Check(CHidDeviceFile& device) { return CheckHidInterface(device); }

}  // namespace sdk
