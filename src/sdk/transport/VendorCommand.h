#pragma once
// A vendor command of the key's firmware: a 16-bit code, seven parameter bytes and an optional
// data phase in one direction. The caller reads the reply from Data() after Send.
#include <array>
#include <cstdint>
#include <vector>

#include "sdk/transport/ScsiRequest.h"

namespace sdk {

// Codes the SDK sends.
constexpr uint16_t kVendorFirmwareText = 0x0007;      // 4 bytes in
constexpr uint16_t kVendorDepositAreaInfo = 0x0040;   // 20 bytes in
constexpr uint16_t kVendorFormatDone = 0x0043;        // no data
constexpr uint16_t kVendorFeatureQuery = 0x004A;      // 16 bytes in
constexpr uint16_t kVendorDeviceInfo = 0x0100;        // 40 bytes in
constexpr uint16_t kVendorEndSecureSession = 0x0109;  // no data
constexpr uint16_t kVendorDeviceStatus = 0x0360;      // 32 bytes in

constexpr uint32_t kVendorCdbLength = 14;
using VendorCdb = std::array<uint8_t, kVendorCdbLength>;

class VendorCommand {
public:
    VendorCommand(uint32_t dataLength, uint16_t code, uint8_t direction, uint8_t lun = kLunAny);

    uint16_t Code() const { return code_; }
    uint8_t* Data() { return data_.empty() ? nullptr : data_.data(); }
    const uint8_t* Data() const { return data_.empty() ? nullptr : data_.data(); }
    uint32_t DataLength() const { return static_cast<uint32_t>(data_.size()); }
    uint32_t DataCapacity() const { return static_cast<uint32_t>(data_.size()); }
    uint8_t Direction() const { return direction_; }
    uint8_t Lun() const { return lun_; }
    std::array<uint8_t, 7>& Params() { return params_; }
    const std::array<uint8_t, 7>& Params() const { return params_; }
    // Two flags set to 1 and 0 at construction; the transport does not use them.
    uint8_t Flag1() const { return flag1_; }
    uint8_t Flag2() const { return flag2_; }

    // The 14-byte command block: 0xFF, the code little-endian, the parameters, "TORM".
    VendorCdb Cdb() const;

private:
    uint16_t code_;
    std::vector<uint8_t> data_;
    uint8_t direction_;
    std::array<uint8_t, 7> params_{};
    uint8_t flag1_ = 1;
    uint8_t flag2_ = 0;
    uint8_t lun_;
};

}  // namespace sdk
