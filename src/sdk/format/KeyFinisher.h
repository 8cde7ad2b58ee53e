#pragma once
// Brings a freshly formatted key back into service, as its Windows family needs: wait until it
// answers again (not on Windows Me, whose ASPI layer has no such notion), then tell its firmware
// that the format is done (not on Windows 98 SE, whose driver does that itself).
#include <cstdint>

namespace sdk {

class DeviceFile;
class DeviceRecord;

// kResultSuccess; kResultDeviceError when the key does not become ready within the wait's
// bound, or FormatDone fails. A key
// that is not ready is never sent FormatDone.
uint32_t FinishFormattedKey(const DeviceRecord& device, DeviceFile& file, uint32_t platformType);

}  // namespace sdk
