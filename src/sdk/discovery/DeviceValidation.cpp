/*
 * Picks a validator for a record and gives it the device to ask. A HID record gets its interface
 * opened on path 0. A volume record gets a DeviceFile that is opened only with raw disk access.
 * Both targets live on this function's stack, so a validator may use them only during Validate.
 */
#include "sdk/discovery/DeviceValidation.h"

#include "sdk/core/DeviceRecord.h"
#include "sdk/discovery/DeviceValidatorCD.h"
#include "sdk/discovery/DeviceValidatorHID.h"
#include "sdk/discovery/DeviceValidatorSCSI.h"
#include "sdk/discovery/DeviceValidatorVolumeSerial.h"
#include "sdk/core/RawDiskAccess.h"
#include "sdk/transport/DeviceFile.h"
#include "sdk/transport/HidDeviceFile.h"

namespace sdk {

namespace {

// Validators keep no state: one of each serves the process.
CDeviceValidatorSCSI scsiValidator;
CDeviceValidatorHID hidValidator;
CDeviceValidatorCD cdValidator;
CDeviceValidatorVolumeSerial volumeSerialValidator;

// The path kind of a volume event's record: its own type, or any volume for other types.
uint32_t pathKindOf(uint32_t deviceType) {
    // A removable or CD-ROM record opens as its own type; any other type opens as any volume.
    return deviceType == kDeviceTypeCdRom || deviceType == kDeviceTypeRemovable ? deviceType
                                                                               : kPathKindAny;
}

}  // namespace

CDeviceValidator& ChooseValidator(const DeviceRecord& record, bool rawDiskAccess) {
    // HID records always go to the HID validator; with raw access every volume goes to the SCSI
    // validator.
    switch (record.DeviceType()) {
        case kDeviceTypeHid:
            return hidValidator;
        case kDeviceTypeCdRom:
            return rawDiskAccess ? static_cast<CDeviceValidator&>(scsiValidator) : cdValidator;
        default:
            return rawDiskAccess ? static_cast<CDeviceValidator&>(scsiValidator)
                                 : volumeSerialValidator;
    }
}

uint32_t ValidateDevice(DeviceRecord& record, uint32_t platform) {
    const bool raw = HasRawDiskAccess();
    CDeviceValidator& validator = ChooseValidator(record, raw);
    ValidationTarget target;
    target.platform = platform;
    if (record.DeviceType() == kDeviceTypeHid) {
        CHidDeviceFile hid(record.Path(0));
        hid.Open();
        target.hid = &hid;
        return validator.Validate(target, record);
    }
    DeviceFile volume(&record);
    // Without raw access the file stays unopened; the volume validators ignore the target anyway.
    if (raw) volume.Open(pathKindOf(record.DeviceType()));
    target.volume = &volume;
    return validator.Validate(target, record);
}

}  // namespace sdk
