/*
 * Simulates HID devices attached under interface paths, the handles opened on them and the
 * preparsed data handed out for them. Tests attach, detach or refuse paths. Code under test opens
 * a path, reads identity strings and capabilities through the handle, and exchanges reports with
 * the device behind it. One mutex guards the device map, the handles, the refused paths and the
 * preparsed data, and calls into a device happen after it is released. A handle outlives its
 * device's detach: it counts as open until closed, but every call through it fails.
 */
#include "machine/sim/hid/SimHidBus.h"

#include <algorithm>
#include <cstdio>

#include "machine/sim/hid/Utf16.h"

namespace machine::sim {

// Holds a copy of the device's capabilities taken when the data was requested, so later changes to
// the device do not reach data already handed out.
struct SimHidBus::Preparsed : HidPreparsedData {
    explicit Preparsed(HidCapabilities c) : capabilities(std::move(c)) {}
    HidCapabilities capabilities;
};

SimHidBus::SimHidBus() = default;

SimHidBus::~SimHidBus() {
    // Frees whatever preparsed data the code under test never released.
    for (const HidPreparsedData* data : preparsed_) delete data;
}

void SimHidBus::attach(const std::string& path, std::shared_ptr<SimHidDevice> device) {
    std::lock_guard lock(mutex_);
    // Attaching at a path already in use replaces the device there.
    devices_[path] = std::move(device);
}

bool SimHidBus::detach(const std::string& path) {
    std::shared_ptr<SimHidDevice> gone;
    {
        std::lock_guard lock(mutex_);
        const auto found = devices_.find(path);
        if (found == devices_.end()) return false;
        gone = std::move(found->second);
        devices_.erase(found);
    }
    // Called after the lock is released. Handles still hold the device, but deviceOf now rejects
    // it.
    gone->detach();  // wakes a reader waiting on it
    return true;
}

std::shared_ptr<SimHidDevice> SimHidBus::device(const std::string& path) const {
    std::lock_guard lock(mutex_);
    const auto found = devices_.find(path);
    return found == devices_.end() ? nullptr : found->second;
}

std::vector<std::string> SimHidBus::paths() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    for (const auto& [path, device] : devices_) out.push_back(path);
    return out;
}

std::string SimHidBus::makePath(uint16_t vendorId, uint16_t productId) {
    uint32_t instance;
    {
        std::lock_guard lock(mutex_);
        // Each call takes a new instance number, so two devices with the same IDs still get
        // distinct paths. For example, IDs 0x0a1b and 0x0002 with instance 3 give
        // "...vid_0a1b&pid_0002#7&3&0&0000#...".
        instance = nextInstance_++;
    }
    char path[128];
    std::snprintf(path, sizeof path,
                  "\\\\?\\hid#vid_%04x&pid_%04x#7&%x&0&0000#{4d1e55b2-f16f-11cf-88cb-001111000030}",
                  vendorId, productId, instance);
    return path;
}

size_t SimHidBus::openHandleCount() const {
    std::lock_guard lock(mutex_);
    return handles_.size();
}

size_t SimHidBus::outstandingPreparsedData() const {
    std::lock_guard lock(mutex_);
    return preparsed_.size();
}

void SimHidBus::refuseOpen(const std::string& path, bool refuse) {
    std::lock_guard lock(mutex_);
    if (refuse)
        refused_.insert(path);
    else
        refused_.erase(path);
}

Handle SimHidBus::open(const std::string& path) {
    std::lock_guard lock(mutex_);
    const auto found = devices_.find(path);
    // Unknown and refused paths both give kInvalidHandle. Handle numbers only grow, so a closed
    // handle's number is never handed out again.
    if (found == devices_.end() || refused_.count(path) != 0) return kInvalidHandle;
    const Handle handle = nextHandle_++;
    handles_[handle] = found->second;
    return handle;
}

bool SimHidBus::close(Handle handle) {
    std::lock_guard lock(mutex_);
    // Gives false for a handle that was never opened or is already closed.
    return handles_.erase(handle) != 0;
}

std::shared_ptr<SimHidDevice> SimHidBus::deviceOf(Handle handle) const {
    std::lock_guard lock(mutex_);
    const auto found = handles_.find(handle);
    if (found == handles_.end() || found->second->isDetached()) return nullptr;
    return found->second;
}

bool SimHidBus::getAttributes(Handle handle, HidAttributes& out) {
    const auto device = deviceOf(handle);
    if (!device) return false;
    out = device->identity().attributes;
    return true;
}

bool SimHidBus::copyString(Handle handle, std::string HidIdentity::*text, char16_t* buffer,
                           uint32_t bufferBytes) {
    const auto device = deviceOf(handle);
    if (!device || buffer == nullptr) return false;
    const std::u16string units = toUtf16(device->identity().*text);
    // The size is in bytes, so an odd last byte is ignored. A string that does not fit is cut
    // short without a terminator and still reports success. For example, "Key" into 8 bytes gives
    // K, e, y, 0, and into 6 bytes gives K, e, y.
    const size_t room = bufferBytes / sizeof(char16_t);
    const size_t n = std::min(units.size(), room);
    std::copy_n(units.begin(), n, buffer);
    if (n < room) buffer[n] = u'\0';
    return true;
}

bool SimHidBus::getManufacturerString(Handle handle, char16_t* buffer, uint32_t bufferBytes) {
    return copyString(handle, &HidIdentity::manufacturer, buffer, bufferBytes);
}

bool SimHidBus::getProductString(Handle handle, char16_t* buffer, uint32_t bufferBytes) {
    return copyString(handle, &HidIdentity::product, buffer, bufferBytes);
}

bool SimHidBus::getSerialNumberString(Handle handle, char16_t* buffer, uint32_t bufferBytes) {
    return copyString(handle, &HidIdentity::serial, buffer, bufferBytes);
}

bool SimHidBus::getPreparsedData(Handle handle, HidPreparsedData** out) {
    const auto device = deviceOf(handle);
    if (!device || out == nullptr) return false;
    // Allocated before the lock is taken. The caller owns it until freePreparsedData, and
    // outstandingPreparsedData counts those not yet freed.
    auto* data = new Preparsed(device->capabilities());
    std::lock_guard lock(mutex_);
    preparsed_.insert(data);
    *out = data;
    return true;
}

bool SimHidBus::freePreparsedData(HidPreparsedData* data) {
    {
        std::lock_guard lock(mutex_);
        // A pointer not handed out here, or already freed, is neither deleted nor touched.
        if (preparsed_.erase(data) == 0) return false;
    }
    delete data;
    return true;
}

const SimHidBus::Preparsed* SimHidBus::preparsed(const HidPreparsedData* data) const {
    std::lock_guard lock(mutex_);
    // Checked against the set before the cast, so a stale or foreign pointer is rejected instead
    // of being read.
    if (preparsed_.count(data) == 0) return nullptr;
    return static_cast<const Preparsed*>(data);
}

uint32_t SimHidBus::getCaps(const HidPreparsedData* data, HidCaps& out) {
    const Preparsed* p = preparsed(data);
    if (p == nullptr) return kHidpStatusInvalidPreparsedData;
    out = p->capabilities.caps;
    return kHidpStatusSuccess;
}

uint32_t SimHidBus::getSpecificValueCaps(HidReportType type, uint16_t usagePage,
                                         uint16_t linkCollection, uint16_t usage,
                                         HidValueCaps* caps, uint16_t* length,
                                         const HidPreparsedData* data) {
    const Preparsed* p = preparsed(data);
    // A missing length gets the same status as bad preparsed data.
    if (p == nullptr || length == nullptr) return kHidpStatusInvalidPreparsedData;
    return selectValueCaps(p->capabilities, type, usagePage, linkCollection, usage, caps,
                           length);
}

bool SimHidBus::writeReport(Handle handle, const uint8_t* report, uint32_t length,
                            uint32_t* written) {
    uint32_t ignored = 0;
    if (written == nullptr) written = &ignored;
    *written = 0;
    const auto device = deviceOf(handle);
    return device && device->write(report, length, written);
}

HidReadResult SimHidBus::readReport(Handle handle, uint8_t* buffer, uint32_t length,
                                    uint32_t timeoutMs, uint32_t* got) {
    uint32_t ignored = 0;
    if (got == nullptr) got = &ignored;
    *got = 0;
    const auto device = deviceOf(handle);
    if (!device || buffer == nullptr) return HidReadResult::Failed;
    return device->read(buffer, length, timeoutMs, got);
}

}  // namespace machine::sim
