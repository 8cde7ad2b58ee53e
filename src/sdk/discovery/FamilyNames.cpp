/*
 * Tells from a firmware revision, or a filled record, whether a disk named only its flash family.
 */
#include "sdk/discovery/FamilyNames.h"

#include "sdk/discovery/DeviceValidatorSCSI.h"

namespace sdk {

bool DiskNamesOnlyItsFamily(const FirmwareVersion& revision) {
    return revision < FirmwareVersion::Parse("2.70");
}

bool NamedOnlyByItsFamily(const DeviceRecord& record) {
    // HID records never qualify.
    return record.DeviceType() != kDeviceTypeHid && DiskNamesOnlyItsFamily(record.Firmware()) &&
           CDeviceValidatorSCSI::IsAcceptedInquiry(record.Manufacturer(), record.Product());
}

}  // namespace sdk
