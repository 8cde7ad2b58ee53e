#pragma once
// HID interfaces over hidraw: the interface path is the node's ("/dev/hidraw0"); attributes and
// strings come from the USB device above it, the capabilities from its report descriptor
// (ReportDescriptor.h), reports from reading and writing the node. Reports carry their report
// identifier first, as the platform hands them out: for a device that numbers no reports the
// 0 is added on reading and taken off by the kernel on writing.
#include <map>
#include <memory>
#include <mutex>

#include "machine/Hid.h"
#include "machine/HidCapabilities.h"
#include "machine/linux/DeviceTable.h"

namespace machine::linuxhost {

class LinuxHid : public Hid {
public:
    explicit LinuxHid(DeviceTable& devices) : devices_(devices) {}
    ~LinuxHid() override;

    Handle open(const std::string& path) override;
    bool close(Handle handle) override;
    bool getAttributes(Handle handle, HidAttributes& out) override;
    bool getManufacturerString(Handle handle, char16_t* buffer, uint32_t bufferBytes) override;
    bool getProductString(Handle handle, char16_t* buffer, uint32_t bufferBytes) override;
    bool getSerialNumberString(Handle handle, char16_t* buffer, uint32_t bufferBytes) override;
    bool getPreparsedData(Handle handle, HidPreparsedData** out) override;
    bool freePreparsedData(HidPreparsedData* data) override;
    uint32_t getCaps(const HidPreparsedData* data, HidCaps& out) override;
    uint32_t getSpecificValueCaps(HidReportType type, uint16_t usagePage, uint16_t linkCollection,
                                  uint16_t usage, HidValueCaps* caps, uint16_t* length,
                                  const HidPreparsedData* data) override;
    bool writeReport(Handle handle, const uint8_t* report, uint32_t length,
                     uint32_t* written) override;
    HidReadResult readReport(Handle handle, uint8_t* buffer, uint32_t length, uint32_t timeoutMs,
                             uint32_t* got) override;

private:
    struct Interface {
        std::shared_ptr<int> fd;
        HidAttributes attributes;
        std::string manufacturer;
        std::string product;
        std::string serial;
        HidCapabilities capabilities;
        bool numbered = false;  // the device numbers its reports
    };

    std::shared_ptr<Interface> find(Handle handle) const;
    bool string(Handle handle, std::string Interface::*text, char16_t* buffer, uint32_t bytes);

    DeviceTable& devices_;
    mutable std::mutex mutex_;
    std::map<Handle, std::shared_ptr<Interface>> open_;
    Handle next_ = 0x2000;
};

}  // namespace machine::linuxhost
