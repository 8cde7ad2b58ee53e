#pragma once
// What a validator decides about a device.
#include <cstdint>

namespace sdk {

constexpr uint32_t kVerdictValid = 0;      // a supported key; the record is filled
constexpr uint32_t kVerdictInvalid = 1;    // not a supported key; its event is dropped
constexpr uint32_t kVerdictUndecided = 2;  // try again at the next readiness test

}  // namespace sdk
