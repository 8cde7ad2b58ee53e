#pragma once
// The SDK's record of one key (or of one interface or volume of it, while an event describes
// it): identity, firmware version, drives, status, device paths and API families.
#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

#include "machine/Handle.h"
#include "sdk/core/ApiRegistry.h"
#include "sdk/core/FirmwareVersion.h"

namespace sdk {

// Device types; they also index the path table.
constexpr uint32_t kDeviceTypeOther = 0;
constexpr uint32_t kDeviceTypeCdRom = 2;      // CD-ROM volume of a key
constexpr uint32_t kDeviceTypeHid = 4;        // HID interface of a key
constexpr uint32_t kDeviceTypeRemovable = 6;  // removable-disk volume of a key

// Status values.
constexpr uint32_t kStatusConnected = 0;
constexpr uint32_t kStatusNoDevice = 9;
constexpr uint32_t kStatusVolumeSerialOnly = 12;  // known by its volume serial number only

// Widths of the identity texts, without terminator.
constexpr size_t kSerialLength = 16;
constexpr size_t kManufacturerLength = 8;
constexpr size_t kProductLength = 16;

constexpr unsigned kDriveCount = 26;  // bit 0 = A ... bit 25 = Z
constexpr size_t kPathSlots = 8;

class DeviceRecord {
public:
    DeviceRecord();
    ~DeviceRecord();
    // Copies every field; the copy's API families serve the copy.
    DeviceRecord(const DeviceRecord& other);
    DeviceRecord& operator=(const DeviceRecord& other);

    // An open device handle of the key, if any.
    machine::Handle Handle() const { return handle_; }
    void SetHandle(machine::Handle handle) { handle_ = handle; }

    const FirmwareVersion& Firmware() const { return firmware_; }
    void SetFirmware(const FirmwareVersion& version) { firmware_ = version; }

    // Identity texts keep at most their width (a longer text is cut between characters).
    const std::string& Serial() const { return serial_; }
    void SetSerial(std::string_view text);
    const std::string& Manufacturer() const { return manufacturer_; }
    void SetManufacturer(std::string_view text);
    const std::string& Product() const { return product_; }
    void SetProduct(std::string_view text);

    int32_t VendorId() const { return vendorId_; }
    void SetVendorId(int32_t id) { vendorId_ = id; }
    int32_t ProductId() const { return productId_; }
    void SetProductId(int32_t id) { productId_ = id; }

    // Drive mask, bit 0 = A. Bits beyond Z are out of range: refused, mask unchanged.
    uint32_t DriveMask() const { return driveMask_.load(); }
    bool SetDriveMask(uint32_t mask);
    bool SetDrive(unsigned index);
    bool HasDrive(unsigned index) const;

    // Kept and copied with the record; no meaning of its own here.
    int32_t Reserved() const { return reserved_; }
    void SetReserved(int32_t value) { reserved_ = value; }

    // Written on the poll thread, read by the application's threads.
    uint32_t Status() const { return status_.load(); }
    void SetStatus(uint32_t status) { status_.store(status); }

    uint32_t DeviceType() const { return deviceType_; }
    void SetDeviceType(uint32_t type) { deviceType_ = type; }

    // Device paths by device type: slot 0 the HID interface path, slots 2 and 6 volume paths.
    std::string Path(size_t slot) const;
    bool SetPath(size_t slot, std::string_view path);
    // Forgets the interface and volume paths (slots 0, 6 and 2) of a key that went away.
    void ResetPaths();

    ApiRegistry& Apis() { return apis_; }
    const ApiRegistry& Apis() const { return apis_; }
    // Fills the API families from the firmware version.
    void BuildApiRegistry();

private:
    machine::Handle handle_ = machine::kInvalidHandle;
    FirmwareVersion firmware_;
    std::string serial_;
    std::string manufacturer_;
    std::string product_;
    int32_t vendorId_ = -1;
    int32_t productId_ = -1;
    std::atomic<uint32_t> driveMask_{0};
    int32_t reserved_ = -1;
    std::atomic<uint32_t> status_{kStatusNoDevice};
    uint32_t deviceType_ = kDeviceTypeOther;
    mutable std::mutex pathMutex_;  // paths change on the poll thread while a format reads them
    std::array<std::string, kPathSlots> paths_;
    ApiRegistry apis_;
};

}  // namespace sdk
