#pragma once
// The application's hold on a key's "Advanced API" family for the length of one job: the family
// that carries the format operation, or null when the key's firmware does not offer it.
namespace sdk {

class ApiFamily;
class DeviceHandle;

class AdvancedApiHolder {
public:
    AdvancedApiHolder() = default;
    // Looks the family up in the key's ApiRegistry; a null handle holds nothing.
    explicit AdvancedApiHolder(const DeviceHandle& device);

    ApiFamily* Advanced() const { return advanced_; }

private:
    ApiFamily* advanced_ = nullptr;
};

}  // namespace sdk
