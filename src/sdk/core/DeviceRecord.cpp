/*
 * Keeps one key's fields. Identity texts are cut to their widths at UTF-8 character starts, drive
 * indices are checked against the 26 letters, and the path table is guarded by a mutex. Copying
 * goes through assignment, which re-clones the API families so that they serve the copy.
 */
#include "sdk/core/DeviceRecord.h"

#include "sdk/core/ApiRegistryBuilder.h"

namespace sdk {

namespace {

// Bits 0 to 25 are set, one per drive letter A to Z.
constexpr uint32_t kValidDrives = (1u << kDriveCount) - 1;

// At most width bytes, never ending inside a UTF-8 sequence.
std::string cut(std::string_view text, size_t width) {
    if (text.size() <= width) return std::string(text);
    size_t end = width;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return std::string(text.substr(0, end));
}

}  // namespace

DeviceRecord::DeviceRecord() = default;
DeviceRecord::~DeviceRecord() = default;

DeviceRecord::DeviceRecord(const DeviceRecord& other) { *this = other; }

DeviceRecord& DeviceRecord::operator=(const DeviceRecord& other) {
    // Without this check, the scoped_lock below would take the same pathMutex_ twice.
    if (this == &other) return *this;
    handle_ = other.handle_;
    firmware_ = other.firmware_;
    serial_ = other.serial_;
    manufacturer_ = other.manufacturer_;
    product_ = other.product_;
    vendorId_ = other.vendorId_;
    productId_ = other.productId_;
    driveMask_.store(other.driveMask_.load());
    reserved_ = other.reserved_;
    status_.store(other.status_.load());
    deviceType_ = other.deviceType_;
    {
        // scoped_lock takes both mutexes without deadlocking against an assignment running in the
        // other direction.
        std::scoped_lock lock(pathMutex_, other.pathMutex_);
        paths_ = other.paths_;
    }
    // Cloning for this record, rather than copying the pointers, keeps every family pointing at
    // this record and not at other.
    apis_ = other.apis_.CloneFor(this);
    return *this;
}

void DeviceRecord::SetSerial(std::string_view text) { serial_ = cut(text, kSerialLength); }
void DeviceRecord::SetManufacturer(std::string_view text) {
    manufacturer_ = cut(text, kManufacturerLength);
}
void DeviceRecord::SetProduct(std::string_view text) { product_ = cut(text, kProductLength); }

bool DeviceRecord::SetDriveMask(uint32_t mask) {
    if (mask & ~kValidDrives) return false;
    driveMask_.store(mask);
    return true;
}

bool DeviceRecord::SetDrive(unsigned index) {
    if (index >= kDriveCount) return false;
    // fetch_or adds the bit atomically, so a drive set concurrently on another thread is not lost.
    driveMask_.fetch_or(1u << index);
    return true;
}

bool DeviceRecord::HasDrive(unsigned index) const {
    // The index check comes first, so the shift is never by 26 or more.
    return index < kDriveCount && (driveMask_.load() >> index & 1u) != 0;
}

std::string DeviceRecord::Path(size_t slot) const {
    if (slot >= kPathSlots) return {};
    std::lock_guard lock(pathMutex_);
    return paths_[slot];
}

bool DeviceRecord::SetPath(size_t slot, std::string_view path) {
    if (slot >= kPathSlots) return false;
    std::lock_guard lock(pathMutex_);
    paths_[slot] = std::string(path);
    return true;
}

void DeviceRecord::ResetPaths() {
    std::lock_guard lock(pathMutex_);
    for (size_t slot : {size_t{0}, size_t{kDeviceTypeRemovable}, size_t{kDeviceTypeCdRom}})
        paths_[slot].clear();
}

void DeviceRecord::BuildApiRegistry() { ApiRegistryBuilder::Build(*this); }

}  // namespace sdk
