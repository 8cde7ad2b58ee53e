#pragma once
// The application's hold on a key's "Deposit API" family (with the "Deposit Extension API" and
// "Twin API" families beside it) for the length of one job; each is null when the key lacks it.
// The two queries read the key's DepositAreaInfo, which the application asks before a format.
#include <cstdint>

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

    // The public area's and the reserved area's sizes in bytes. Results: kResultSuccess;
    // kResultNotSupported without the "Deposit API" family; kResultDeviceError when the key
    // cannot be opened; kResultNoData when the query fails or the key answers with more reserved
    // sectors than it has. Outputs are untouched on failure.
    uint32_t QueryDepositArea(uint64_t& usableBytes, uint64_t& reservedBytes);
    // 1 when the key reports its reserved area in use, else 0; results as above.
    uint32_t QueryDepositFlag(uint8_t& flag);

private:
    ApiFamily* deposit_ = nullptr;
    ApiFamily* depositExtension_ = nullptr;
    ApiFamily* twin_ = nullptr;
};

}  // namespace sdk
