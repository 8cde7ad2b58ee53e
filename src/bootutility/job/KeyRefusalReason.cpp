/*
 * Turns a refusal into a readable phrase, asking the SDK at that moment for the device's vendor
 * and product texts or its firmware version.
 */
#include "bootutility/job/KeyRefusalReason.h"

#include "sdk/core/Facade.h"
#include "sdk/core/ResultCodes.h"

namespace bootutility::job {

namespace {

constexpr uint32_t kTextSize = 260;

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

std::string notOurs(const sdk::DeviceHandle& device, const AcceptedTexts& accepted) {
    char vendor[kTextSize] = {};
    char product[kTextSize] = {};
    // The buffers start zeroed and one byte is held back, so a failed SDK call shows as an empty
    // quoted text.
    uint32_t length = kTextSize - 1;
    int32_t id = 0;
    sdk::GetVendorString(device, vendor, &length, &id);
    length = kTextSize - 1;
    sdk::GetProductString(device, product, &length, &id);
    return "its vendor " + quoted(vendor) + " and product " + quoted(product) +
           " are not the accepted " + quoted(accepted.vendor) + " and " +
           quoted(accepted.product);
}

std::string unsupported(const sdk::DeviceHandle& device) {
    char firmware[kTextSize] = {};
    uint32_t length = kTextSize - 1;
    if (sdk::GetFirmwareVersion(device, firmware, &length) != sdk::kResultSuccess)
        return "its firmware version cannot be read";
    return "its firmware " + std::string(firmware) +
           " is not one this utility formats (2.50, 2.51, or 2.53 and later)";
}

}  // namespace

std::string RefusalReason(const sdk::DeviceHandle& device, KeyRefusal why,
                          const AcceptedTexts& accepted) {
    // Every refusal other than NotOurs is explained by the firmware version.
    return why == KeyRefusal::NotOurs ? notOurs(device, accepted) : unsupported(device);
}

}  // namespace bootutility::job
