#pragma once
// The bytes a key answers, built from its settings: INQUIRY, READ CAPACITY, the flexible disk
// page, the identify reply and the vendor replies. Every byte no reader looks at is written down
// in REPLIES.md beside this file. Pure functions: the target decides when and how much to send.
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "machine/sim/key/KeySettings.h"

namespace machine::sim {

using Reply = std::vector<uint8_t>;

// Vendor command codes the key knows.
namespace vendor {
constexpr uint16_t kFirmwareVersion = 0x0007;
constexpr uint16_t kDepositAreaInfo = 0x0040;
constexpr uint16_t kFormatDone = 0x0043;
constexpr uint16_t kFeatureFlags = 0x004A;
constexpr uint16_t kDeviceInfo = 0x0100;
constexpr uint16_t kEndSecureSession = 0x0109;
constexpr uint16_t kDeviceStatus = 0x0360;
}  // namespace vendor

// The version text's leading number in hundredths ("4.3" and "4.30" give 430, "2.51" 251);
// parsed by hand so that no locale can change it. Nullopt when the text holds no number.
std::optional<uint32_t> firmwareHundredths(std::string_view text);

Reply inquiryReply(const KeySettings& s);
Reply readCapacityReply(const KeySettings& s);
// pageControl: 0 current, 1 changeable (all zero), 2 default. Mode parameter header + page 5.
Reply flexibleDiskPageReply(const KeySettings& s, uint8_t pageControl);
// As long as this firmware's reply is: 40, 46 or 47 bytes.
Reply identifyReply(const KeySettings& s);
// The data phase of a vendor command that sends data; nullopt for codes without one.
std::optional<Reply> vendorReply(uint16_t code, const KeySettings& s);
// Whether the key knows this vendor code at all.
bool isVendorCode(uint16_t code);

}  // namespace machine::sim
