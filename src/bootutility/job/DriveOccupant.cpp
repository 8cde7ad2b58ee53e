/*
 * Builds a fresh device record for the key's drive and asks the SDK validator about it, so the
 * answer reflects what is attached now; two answers are compared field by field.
 */
#include "bootutility/job/DriveOccupant.h"

#include "machine/Machine.h"
#include "machine/Storage.h"
#include "sdk/core/DeviceRecord.h"
#include "sdk/core/PlatformInfo.h"
#include "sdk/core/Verdict.h"
#include "sdk/discovery/DeviceValidation.h"

namespace bootutility::job {

DriveAnswer AnswerAt(const sdk::DeviceHandle& key, const std::string& root) {
    const int drive = machine::driveIndexOf(root);
    if (key.IsNull() || drive < 0 ||
        machine::current().storage().getDriveType(root) != machine::kDriveRemovable)
        return {};
    sdk::DeviceRecord record;
    record.SetDeviceType(sdk::kDeviceTypeRemovable);
    record.SetDrive(static_cast<unsigned>(drive));
    for (const uint32_t kind : {0u, uint32_t{sdk::kDeviceTypeRemovable}})
        record.SetPath(kind, key.Record()->Path(kind));
    const uint32_t verdict =
        sdk::ValidateDevice(record, sdk::PlatformInfo::Instance().PlatformType());
    if (verdict == sdk::kVerdictUndecided) return {};
    return {true, verdict, verdict == sdk::kVerdictValid ? record.Serial() : std::string()};
}

// Silence on either side is not taken for another device.
bool AnotherDeviceAnswers(const DriveAnswer& first, const DriveAnswer& now) {
    return first.answered && now.answered && !(first == now);
}

}  // namespace bootutility::job
