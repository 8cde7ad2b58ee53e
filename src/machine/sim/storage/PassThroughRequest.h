#pragma once
// The NT family's SCSI pass-through on a key's volume, as the class and port drivers check and
// run it: both block forms, refused with ERROR_INVALID_PARAMETER when a length, offset or field
// is out of place, the data pointer of the direct form resolved through the address window.
#include <cstdint>

#include "machine/sim/key/SimKey.h"
#include "machine/sim/storage/IoOutcome.h"

namespace machine::sim {

// code is kIoctlScsiPassThrough or kIoctlScsiPassThroughDirect.
IoOutcome runPassThrough(SimKey& unit, uint32_t code, const void* in, uint32_t inSize, void* out,
                         uint32_t outSize);

}  // namespace machine::sim
