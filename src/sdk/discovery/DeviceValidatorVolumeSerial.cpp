/*
 * Validates a volume without raw access by reading its volume information; the serial number, in
 * decimal, becomes the record's serial.
 */
#include "sdk/discovery/DeviceValidatorVolumeSerial.h"

#include <string>

#include "sdk/core/DeviceRecord.h"
#include "sdk/discovery/VolumeRoot.h"

namespace sdk {

uint32_t CDeviceValidatorVolumeSerial::Validate(const ValidationTarget& /*target*/,
                                                DeviceRecord& record) {
    const auto root = FirstRoot(record);
    // No root is undecided; unreadable information is invalid.
    if (!root) return kVerdictUndecided;
    machine::VolumeInformation information;
    if (!ReadVolumeInformation(*root, information)) return kVerdictInvalid;
    record.SetSerial(std::to_string(information.serialNumber));
    record.SetStatus(kStatusVolumeSerialOnly);
    return kVerdictValid;
}

}  // namespace sdk
