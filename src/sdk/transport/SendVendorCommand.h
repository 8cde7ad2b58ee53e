#pragma once
// Sends a vendor command to a key opened by the caller (DeviceFile, path kind 0, read and write).
// Raw access mode: one SCSI command with the 14-byte vendor CDB through the process's executor,
// the command's own buffer as transfer buffer. HID-only mode: the HID command channel, for the
// key's HID interface only. No retry at this level.
#include "sdk/transport/VendorCommand.h"

namespace sdk {

class DeviceRecord;
class DeviceFile;

bool Send(const DeviceRecord& device, DeviceFile& file, VendorCommand& command);

}  // namespace sdk
