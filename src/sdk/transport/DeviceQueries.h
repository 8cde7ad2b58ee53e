#pragma once
// The facade's queries that ask the key itself, through the transport (the record's own facts
// are core/Facade.h).
#include <cstdint>
#include <optional>

#include "sdk/core/DeviceHandle.h"
#include "sdk/core/ResultCodes.h"

namespace sdk {

// Queries that ask the key itself, through the transport. Each opens the key; 3 when it cannot
// be opened or the key's answer fails; 39 for a null output.
// The capacity in bytes: READ CAPACITY below firmware 2.5, the total sectors of DepositAreaInfo
// (0x0040) from 2.5 on. *bytes is 0 unless the result is 0.
SdkResult GetCapacity(const DeviceHandle& device, uint64_t* bytes);
// The size of the key's first volume as its file system sees it (what a person is shown, not
// the raw size), asked once the key answered GetCapacity: GetCapacity's failure is the answer.
// 0 with *volumeBytes empty when the system cannot size the volume (no drive, no file system
// it reads).
SdkResult GetVolumeCapacity(const DeviceHandle& device, std::optional<uint64_t>* volumeBytes);
// The record's status when it is not 0. Firmware below 4.3 knows no device status: flags 0 and
// no command. From 4.3 on the device status reply (0x0360): state 1 gives flags 3, state 2
// flags 2; bit 2 and bit 3 for the two status bytes. (flags AND 3) != 0: the key may not be
// formatted.
SdkResult GetDeviceFlags(const DeviceHandle& device, uint32_t* flags);
// Bit 1 of the feature query's word at offset 8 (0x004A); 21 below firmware 3.0.
SdkResult GetFeatureFlag(const DeviceHandle& device, bool* flag);
// Waits until the key answers sector requests again (WaitForReady, with its bound), as a key
// must after FormatDone before its volume is used: 0 when it does, 3 when it cannot be opened or
// is still not ready at the bound.
SdkResult WaitUntilReady(const DeviceHandle& device);

}  // namespace sdk
