/*
 * Decides whether an arriving key is supported, meaning its vendor or product text lies inside the
 * accepted texts, and valid, meaning its firmware number is in the formattable range. The setters
 * and both checks share the texts and the firmware query under one mutex. Each check copies what
 * it needs under the lock and then calls the SDK without holding it, so a setter never waits on a
 * device query. The public checks wrap the private ones and turn any exception into a trace line
 * and false.
 */
#include "bootutility/job/KeyAcceptance.h"

#include <charconv>
#include <cstring>
#include <exception>

#include "sdk/core/Facade.h"
#include "toollib/UTDebug.h"

namespace bootutility::job {

namespace {

constexpr const char* kSource = "CheckValidTSN";
constexpr int kTraceLine = 99;
constexpr const char* kGeneric = "Generic";
constexpr uint32_t kTextSize = 260;

// The firmware versions this utility may format.
bool IsFormattableFirmware(double v) { return (v >= 2.50 && v <= 2.51) || v >= 2.53; }

}  // namespace

CKeyAcceptance::CKeyAcceptance() : firmware_(&sdk::GetFirmwareVersion) {}

void CKeyAcceptance::SetAcceptedTexts(std::string vendor, std::string product) {
    std::lock_guard lock(mutex_);
    vendor_ = std::move(vendor);
    product_ = std::move(product);
}

void CKeyAcceptance::SetFirmwareQuery(FirmwareQuery query) {
    std::lock_guard lock(mutex_);
    // An empty query falls back to the SDK's own, so CheckValid always has something callable.
    firmware_ = query ? std::move(query) : FirmwareQuery(&sdk::GetFirmwareVersion);
}

bool CKeyAcceptance::IsSupportedDevice(const sdk::DeviceHandle& device) const {
    try {
        return CheckSupported(device);
    } catch (const std::exception&) {
        toollib::UTDebugLine(kSource, kTraceLine, "CException");
    } catch (...) {
        toollib::UTDebugLine(kSource, kTraceLine, "Exception ...");
    }
    return false;
}

bool CKeyAcceptance::IsValidKey(const sdk::DeviceHandle& device) const {
    try {
        return CheckValid(device);
    } catch (const std::exception&) {
        toollib::UTDebugLine(kSource, kTraceLine, "CException");
    } catch (...) {
        toollib::UTDebugLine(kSource, kTraceLine, "Exception ...");
    }
    return false;
}

bool CKeyAcceptance::CheckSupported(const sdk::DeviceHandle& device) const {
    std::string vendor;
    std::string product;
    {
        std::lock_guard lock(mutex_);
        vendor = vendor_;
        product = product_;
    }
    // Both texts "Generic" accept every device without asking the SDK for its texts.
    if (vendor == kGeneric && product == kGeneric) return true;
    char deviceVendor[kTextSize] = {};
    char deviceProduct[kTextSize] = {};
    uint32_t length = kTextSize - 1;  // one zero always stays behind the text
    int32_t id = 0;
    sdk::GetVendorString(device, deviceVendor, &length, &id);
    length = kTextSize - 1;
    sdk::GetProductString(device, deviceProduct, &length, &id);
    // The device text is searched inside the accepted text, so any substring matches: with
    // accepted vendor "AB CD", the device vendors "CD" and "C" both match. A text the SDK left
    // empty matches at position 0.
    return vendor.find(deviceVendor) != std::string::npos ||
           product.find(deviceProduct) != std::string::npos;
}

bool CKeyAcceptance::CheckValid(const sdk::DeviceHandle& device) const {
    FirmwareQuery query;
    {
        std::lock_guard lock(mutex_);
        // Copied under the lock, so a concurrent SetFirmwareQuery cannot replace the query while
        // it runs.
        query = firmware_;
    }
    char text[kTextSize] = {};
    uint32_t length = kTextSize - 1;
    if (query(device, text, &length) != sdk::kResultSuccess) return false;
    // For example "2.53 build 7" reads as 2.53, which is valid, while "2.52" falls in the gap and
    // is refused.
    return IsFormattableFirmware(LeadingNumber(text));
}

double LeadingNumber(const std::string& text) {
    size_t at = text.find_first_not_of(" \t\n\v\f\r");
    if (at == std::string::npos) return 0.0;
    // For example " +2.51x" skips the blank and the plus, and from_chars then reads 2.51.
    if (text[at] == '+') ++at;  // from_chars takes a minus sign only
    double value = 0.0;
    const auto result = std::from_chars(text.data() + at, text.data() + text.size(), value);
    // A text with no number gives 0.0, which lies outside every formattable range.
    return result.ec == std::errc() ? value : 0.0;
}

}  // namespace bootutility::job
