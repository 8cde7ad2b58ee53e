#pragma once
// The application's hold on a key's "Advanced API" family for the length of one job: the family
// that carries the format operation, or null when the key's firmware does not offer it.
#include <cstdint>

namespace sdk {

class ApiFamily;
class DeviceHandle;
class FormatSink;
class SdkRequest;

class AdvancedApiHolder {
public:
    AdvancedApiHolder() = default;
    // Looks the family up in the key's ApiRegistry; a null handle holds nothing.
    explicit AdvancedApiHolder(const DeviceHandle& device);

    ApiFamily* Advanced() const { return advanced_; }

    // Formats the key as request describes, on the caller's thread. With dismountFirst, on
    // Windows 2000 and XP with raw disk access, every volume of the key is locked and dismounted
    // first, so that no mounted file system keeps a view of the old layout. Results:
    // kResultSuccess; kResultNotSupported without the family (nothing is opened);
    // kResultInvalidArgument for a request that is not a FormatRequest (before the key is
    // touched; the sink hears it); kResultVolumeLockFailed when a volume is in use;
    // kResultDeviceError when the key cannot be opened; otherwise the format sequence's result,
    // which the sink hears as well.
    uint32_t Format(SdkRequest* request, FormatSink* sink, uint8_t dismountFirst);

private:
    ApiFamily* advanced_ = nullptr;
};

}  // namespace sdk
