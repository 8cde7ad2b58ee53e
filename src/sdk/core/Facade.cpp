/*
 * Answers application queries from a key's DeviceRecord, copying texts into caller buffers with a
 * terminator. Identity texts go through copyIdentity, which always reports the needed length; the
 * firmware and drive queries set *length only when the buffer is short.
 */
#include "sdk/core/Facade.h"

#include <cstring>
#include <string>

#include "sdk/core/DeviceRecord.h"

namespace sdk {

namespace {

bool badBuffer(const char* text, const uint32_t* length) {
    return text == nullptr || length == nullptr || *length == 0;
}

SdkResult copyIdentity(const std::string& value, int32_t id, char* text, uint32_t* length,
                       int32_t* idOut) {
    if (badBuffer(text, length)) return kResultInvalidArgument;
    // The ID is written before the size check, so it is delivered even when the buffer is too
    // small.
    if (idOut != nullptr) *idOut = id;
    const auto needed = static_cast<uint32_t>(value.size() + 1);
    const uint32_t available = *length;
    *length = needed;
    // Example: product "ABC" needs 4 bytes; a 3-byte buffer gets *length 4 and
    // kResultBufferTooSmall, and nothing is copied.
    if (available < needed) return kResultBufferTooSmall;
    std::memcpy(text, value.c_str(), needed);
    return kResultSuccess;
}

}  // namespace

const char* GetLibraryVersion() { return kLibraryVersion; }

SdkResult GetDeviceStatus(const DeviceHandle& device) {
    if (device.IsNull()) return kResultNoDevice;
    // The status value is answered as the result code as it stands.
    return device.Record()->Status();
}

SdkResult GetFirmwareVersion(const DeviceHandle& device, char* text, uint32_t* length) {
    if (device.IsNull()) return kResultNoDevice;
    if (badBuffer(text, length)) return kResultInvalidArgument;
    const std::string version = device.Record()->Firmware().Text();
    const auto needed = static_cast<uint32_t>(version.size() + 1);
    if (*length < needed) {
        *length = needed;
        return kResultBufferTooSmall;
    }
    std::memcpy(text, version.c_str(), needed);
    return kResultSuccess;
}

SdkResult GetDriveLetters(const DeviceHandle& device, char* text, uint32_t* length) {
    if (device.IsNull()) return kResultNoDevice;
    if (badBuffer(text, length)) return kResultInvalidArgument;
    // The buffer is zeroed even when the answer turns out to be kResultNoDriveLetter or
    // kResultBufferTooSmall.
    std::memset(text, 0, *length);
    const uint32_t mask = device.Record()->DriveMask();
    std::string roots;
    for (unsigned i = 0; i < kDriveCount; ++i) {
        if (mask >> i & 1u) roots += {static_cast<char>('A' + i), ':', '\\'};
    }
    if (roots.empty()) return kResultNoDriveLetter;
    // Example: drives E and F give roots E:\F:\, which is 6 bytes, and ask for 6/3*4+1 = 9. The 6
    // copied bytes are followed by the zeros already written.
    const auto needed = static_cast<uint32_t>(roots.size() / 3 * 4 + 1);
    if (*length < needed) {
        *length = needed;
        return kResultBufferTooSmall;
    }
    std::memcpy(text, roots.data(), roots.size());
    return kResultSuccess;
}

SdkResult GetProductString(const DeviceHandle& device, char* text, uint32_t* length,
                           int32_t* productId) {
    if (device.IsNull()) return kResultNoDevice;
    const DeviceRecord& record = *device.Record();
    return copyIdentity(record.Product(), record.ProductId(), text, length, productId);
}

SdkResult GetVendorString(const DeviceHandle& device, char* text, uint32_t* length,
                          int32_t* vendorId) {
    if (device.IsNull()) return kResultNoDevice;
    const DeviceRecord& record = *device.Record();
    return copyIdentity(record.Manufacturer(), record.VendorId(), text, length, vendorId);
}

}  // namespace sdk
