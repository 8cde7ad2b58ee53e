#pragma once
// The names a simulated key gives itself. Its disk answers INQUIRY with the texts set in its
// settings; when none are set, its firmware decides, as on the keys that were sold: before 2.70
// the disk names the flash family and its maker, from 2.70 on it names the product. The key's
// USB strings (what its HID interface reports) name the product whatever the firmware, unless
// the key was given other INQUIRY texts, which then stand for its whole identity.
#include <string>

#include "machine/sim/key/KeySettings.h"

namespace machine::sim {

std::string inquiryVendorOf(const KeySettings& s);
std::string inquiryProductOf(const KeySettings& s);
std::string usbManufacturerOf(const KeySettings& s);
std::string usbProductOf(const KeySettings& s);

}  // namespace machine::sim
