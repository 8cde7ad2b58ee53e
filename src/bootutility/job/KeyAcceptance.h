#pragma once
// Whether a key that arrives is one of ours and one this utility may format. Asked on the SDK's
// thread for every arriving key (by the key watch, which sets the accepted texts before it
// listens). Neither check ever raises to its caller.
#include <functional>
#include <mutex>
#include <string>

#include "sdk/core/DeviceHandle.h"
#include "sdk/core/ResultCodes.h"

namespace bootutility::job {

class CKeyAcceptance {
public:
    // The firmware query the validity check uses (the SDK's GetFirmwareVersion); tests put one
    // in its place that fails or throws.
    using FirmwareQuery = std::function<sdk::SdkResult(const sdk::DeviceHandle&, char*, uint32_t*)>;

    CKeyAcceptance();
    CKeyAcceptance(const CKeyAcceptance&) = delete;
    CKeyAcceptance& operator=(const CKeyAcceptance&) = delete;

    // AllowedVen and AllowedProd of the UI description; each may list several names.
    void SetAcceptedTexts(std::string vendor, std::string product);

    // A device is ours when its vendor text lies inside the accepted vendor text, or its product
    // text inside the accepted product text (case-sensitive; an empty device text always lies
    // inside). With both accepted texts "Generic" every device is.
    bool IsSupportedDevice(const sdk::DeviceHandle& device) const;
    // The firmware rule: 2.50 to 2.51, or 2.53 and above. A key whose version cannot be read is
    // not valid; so is one whose check raised an exception (with a trace line).
    bool IsValidKey(const sdk::DeviceHandle& device) const;

    void SetFirmwareQuery(FirmwareQuery query);

private:
    bool CheckSupported(const sdk::DeviceHandle& device) const;
    bool CheckValid(const sdk::DeviceHandle& device) const;

    mutable std::mutex mutex_;
    std::string vendor_;
    std::string product_;
    FirmwareQuery firmware_;
};

// The number at the start of a firmware text, read as the C library's strtod reads it in the
// "C" locale (white space skipped, the rest ignored, 0 when there is none): whatever the
// process locale, "2.51" is 2.51.
double LeadingNumber(const std::string& text);

}  // namespace bootutility::job
