#pragma once
// Validation of a key's volume in raw access mode, with SCSI commands through the platform's
// executor: INQUIRY and its revision, the accepted identities (by INQUIRY texts below firmware
// 2.70, by the identify reply from 2.70 on), the serial from vendor command 0x0100 or the identify
// reply, REQUEST SENSE where the firmware needs it, and the volume's type against the unit's.
#include <cstdint>
#include <string_view>

#include "sdk/discovery/DeviceValidator.h"

namespace sdk {

struct FirmwareVersion;

class CDeviceValidatorSCSI : public CDeviceValidator {
public:
    // kVerdictUndecided when the volume is not open.
    uint32_t Validate(const ValidationTarget& target, DeviceRecord& record) override;

    // Whether the INQUIRY texts (from the vendor field, from the product field) begin with one
    // of the accepted pairs.
    static bool IsAcceptedInquiry(std::string_view vendor, std::string_view product);
    // The transfer length of the identify command for a revision: 40, 46 or 47.
    static uint32_t IdentifyLength(const FirmwareVersion& revision);
};

}  // namespace sdk
