#pragma once
// One API family of a key ("Advanced API", "Deposit API", ...). A device's ApiRegistry holds
// clones of prototype families, each told which device it serves.
#include <memory>
#include <string>

namespace sdk {

class DeviceRecord;

inline constexpr const char* kTwinApi = "Twin API";
inline constexpr const char* kCdApi = "CD API";
inline constexpr const char* kDepositApi = "Deposit API";
inline constexpr const char* kDirectCommunicationApi = "Direct Communication API";
inline constexpr const char* kAdvancedApi = "Advanced API";
inline constexpr const char* kCookieApi = "Cookie API";
inline constexpr const char* kCryptoApi = "Crypto API";
inline constexpr const char* kDepositExtensionApi = "Deposit Extension API";

class ApiFamily {
public:
    virtual ~ApiFamily() = default;

    const std::string& Name() const { return name_; }
    virtual std::unique_ptr<ApiFamily> Clone() const = 0;

    // The device this family serves; set when the family joins a device's registry, and again
    // when the record is copied, so that a family never points at another record.
    virtual void SetDevice(DeviceRecord* device) { device_ = device; }
    DeviceRecord* Device() const { return device_; }

protected:
    explicit ApiFamily(std::string name) : name_(std::move(name)) {}
    ApiFamily(const ApiFamily&) = default;
    ApiFamily& operator=(const ApiFamily&) = delete;

private:
    std::string name_;
    DeviceRecord* device_ = nullptr;
};

}  // namespace sdk
