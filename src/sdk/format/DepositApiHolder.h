#pragma once
// The application's hold on a key's "Deposit API" family (with the "Deposit Extension API" and
// "Twin API" families beside it) for the length of one job; each is null when the key lacks it.
namespace sdk {

class ApiFamily;
class DeviceHandle;

class DepositApiHolder {
public:
    DepositApiHolder() = default;
    // Looks the three families up in the key's ApiRegistry; a null handle holds nothing.
    explicit DepositApiHolder(const DeviceHandle& device);

    ApiFamily* Deposit() const { return deposit_; }
    ApiFamily* DepositExtension() const { return depositExtension_; }
    ApiFamily* Twin() const { return twin_; }

private:
    ApiFamily* deposit_ = nullptr;
    ApiFamily* depositExtension_ = nullptr;
    ApiFamily* twin_ = nullptr;
};

}  // namespace sdk
