#include "sdk/discovery/DeviceValidation.h"

#include "sdk/core/DeviceRecord.h"
#include "sdk/discovery/DeviceValidatorHID.h"
#include "sdk/transport/HidDeviceFile.h"

namespace sdk {

uint32_t ValidateDevice(DeviceRecord& record) {
    if (record.DeviceType() == kDeviceTypeHid) {
        CHidDeviceFile file(record.Path(0));
        file.Open();
        return CDeviceValidatorHID::Validate(file, record);
    }
    return kVerdictUndecided;
}

}  // namespace sdk
