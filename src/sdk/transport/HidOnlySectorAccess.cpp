/*
 * Every sector operation answers kResultNotSupported without touching the handle or the buffers,
 * so callers in HID-only mode fail before anything reaches the key.
 */
#include "sdk/transport/HidOnlySectorAccess.h"

#include "sdk/core/ResultCodes.h"

namespace sdk {

uint32_t HidOnlySectorAccess::Write(machine::Handle, const uint8_t*, uint32_t, uint8_t) {
    return kResultNotSupported;
}

uint32_t HidOnlySectorAccess::Read(machine::Handle, uint8_t*, uint32_t, uint8_t) {
    return kResultNotSupported;
}

uint32_t HidOnlySectorAccess::GetGeometry(machine::Handle, uint8_t&, uint16_t&, uint8_t&) {
    return kResultNotSupported;
}

}  // namespace sdk
