#pragma once
// The simulated PC's HID class driver: the interfaces present by path, the handles opened on
// them, their strings as UTF-16 and their parsed capabilities. An interface that is removed
// fails every later call on its handles, as a real unplugged device does.
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "machine/Hid.h"
#include "machine/sim/hid/SimHidDevice.h"

namespace machine::sim {

class SimHidBus : public Hid {
public:
    SimHidBus();
    ~SimHidBus() override;

    // Makes the interface present under the path (replacing one of the same path).
    void attach(const std::string& path, std::shared_ptr<SimHidDevice> device);
    // Removes it; its open handles fail from now on. False when no interface has that path.
    bool detach(const std::string& path);
    std::shared_ptr<SimHidDevice> device(const std::string& path) const;
    std::vector<std::string> paths() const;
    // A path of the form the system gives HID interfaces, unique on this bus.
    std::string makePath(uint16_t vendorId, uint16_t productId);

    // For tests: handles still open and parsed capabilities not yet freed.
    size_t openHandleCount() const;
    size_t outstandingPreparsedData() const;
    // Every open of this path fails from now on (a device the system cannot open).
    void refuseOpen(const std::string& path, bool refuse);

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
    struct Preparsed;

    // The live device behind a handle; null for an unknown handle or a removed device.
    std::shared_ptr<SimHidDevice> deviceOf(Handle handle) const;
    const Preparsed* preparsed(const HidPreparsedData* data) const;
    bool copyString(Handle handle, std::string HidIdentity::*text, char16_t* buffer,
                    uint32_t bufferBytes);

    mutable std::mutex mutex_;
    std::map<std::string, std::shared_ptr<SimHidDevice>> devices_;
    std::set<std::string> refused_;
    std::map<Handle, std::shared_ptr<SimHidDevice>> handles_;
    std::set<const HidPreparsedData*> preparsed_;
    Handle nextHandle_ = 0x48000000;  // a range of its own: easy to tell from file handles
    uint32_t nextInstance_ = 1;
};

}  // namespace machine::sim
