#pragma once
// Whether a HID interface is a key's: its report descriptor must declare 5 input and 69 output
// data indices and exactly three input values, of the vendor pages 0xFF00, 0xFE00 and 0xFD00 in
// that order.
#include <cstdint>

namespace sdk {

class CHidDeviceFile;

// A verdict (core/Verdict.h): kVerdictUndecided when the interface is not open.
uint32_t CheckHidInterface(CHidDeviceFile& device);

}  // namespace sdk
