#include "machine/sim/key/KeyIdentity.h"

#include "machine/sim/key/KeyReplies.h"

namespace machine::sim {

namespace {

constexpr const char* kProductVendor = "Qor";
constexpr const char* kProductName = "Datakite";
constexpr const char* kFamilyMaker = "Kolvanex";
constexpr const char* kFamilyName = "Tessarion";
// The first firmware whose disk names the product; the validator asks older disks by the
// family's names and reads their serial with vendor command 0x0100.
constexpr uint32_t kProductNamesFrom = 270;

bool namesFamily(const KeySettings& s) {
    const auto version = firmwareHundredths(s.firmware);
    return version && *version < kProductNamesFrom;
}

}  // namespace

std::string inquiryVendorOf(const KeySettings& s) {
    if (!s.inquiryVendor.empty()) return s.inquiryVendor;
    return namesFamily(s) ? kFamilyMaker : kProductVendor;
}

std::string inquiryProductOf(const KeySettings& s) {
    if (!s.inquiryProduct.empty()) return s.inquiryProduct;
    return namesFamily(s) ? kFamilyName : kProductName;
}

std::string usbManufacturerOf(const KeySettings& s) {
    return s.inquiryVendor.empty() ? kProductVendor : s.inquiryVendor;
}

std::string usbProductOf(const KeySettings& s) {
    return s.inquiryProduct.empty() ? kProductName : s.inquiryProduct;
}

}  // namespace machine::sim
