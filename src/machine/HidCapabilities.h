#pragma once
// The capabilities of one HID interface, as both machines keep them (the simulated one from its
// settings, the real one from the parsed report descriptor), and the value-capability query
// over them.
#include <cstdint>
#include <vector>

#include "machine/Hid.h"

namespace machine {

struct HidCapabilities {
    HidCaps caps;
    std::vector<HidValueCaps> inputValueCaps;
    std::vector<HidValueCaps> outputValueCaps;
    std::vector<HidValueCaps> featureValueCaps;
};

// Hid::getSpecificValueCaps over capabilities: the value capabilities of one report type that
// match the usage page, link collection and usage (0 matches any).
uint32_t selectValueCaps(const HidCapabilities& capabilities, HidReportType type,
                         uint16_t usagePage, uint16_t linkCollection, uint16_t usage,
                         HidValueCaps* caps, uint16_t* length);

}  // namespace machine
