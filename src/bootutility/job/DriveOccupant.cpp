#include "bootutility/job/DriveOccupant.h"

#include "machine/Machine.h"
#include "machine/Storage.h"
#include "sdk/core/DeviceRecord.h"
#include "sdk/core/Verdict.h"
#include "sdk/discovery/DeviceValidation.h"

namespace bootutility::job {

DriveAnswer AnswerAt(const std::string& root) {
    const int drive = machine::driveIndexOf(root);
    if (drive < 0 || machine::current().storage().getDriveType(root) != machine::kDriveRemovable)
        return {};
    sdk::DeviceRecord record;
    record.SetDeviceType(sdk::kDeviceTypeRemovable);
    record.SetDrive(static_cast<unsigned>(drive));
    const uint32_t verdict = sdk::ValidateDevice(record);
    if (verdict == sdk::kVerdictUndecided) return {};
    return {true, verdict, verdict == sdk::kVerdictValid ? record.Serial() : std::string()};
}

bool AnotherDeviceAnswers(const DriveAnswer& first, const DriveAnswer& now) {
    return first.answered && now.answered && !(first == now);
}

}  // namespace bootutility::job
