/*
 * Waits for the formatted key to answer again and then sends the vendor FormatDone command,
 * skipping either step on the Windows family that does not need it.
 */
#include "sdk/format/KeyFinisher.h"

#include "sdk/core/ResultCodes.h"
#include "sdk/core/PlatformInfo.h"
#include "sdk/transport/WaitForReady.h"
#include "sdk/transport/DeviceFile.h"
#include "sdk/transport/SendVendorCommand.h"

namespace sdk {

uint32_t FinishFormattedKey(const DeviceRecord& device, DeviceFile& file, uint32_t platformType) {
    if (platformType != kPlatformTypeWinMe && !WaitForReady(file.Handle(), platformType)) {
        return kResultDeviceError;
    }
    // Windows 98 SE stops here with success once the wait has passed; every other family goes on
    // to the vendor command.
    if (platformType == kPlatformTypeWin98SE) return kResultSuccess;
    VendorCommand done(0, kVendorFormatDone, kDirectionOut);
    return Send(device, file, done) ? kResultSuccess : kResultDeviceError;
}

}  // namespace sdk
