#pragma once
// What the two volume validators of HID-only mode ask the system about a record's drive.
#include <optional>
#include <string>

#include "machine/Storage.h"

namespace sdk {

class DeviceRecord;

// The root text of the record's first drive ("E:\"); none without a drive.
std::optional<std::string> FirstRoot(DeviceRecord& record);
// GetVolumeInformationA, tried up to three times 100 ms apart (a volume being mounted).
bool ReadVolumeInformation(const std::string& root, machine::VolumeInformation& out);

}  // namespace sdk
