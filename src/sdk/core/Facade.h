#pragma once
// The queries through which the application reads one key's properties. None of them throws;
// each answers a result code (ResultCodes.h), and every one that takes a handle answers
// kResultNoDevice for a null handle before looking at anything else.
#include <cstdint>

#include "sdk/core/DeviceHandle.h"
#include "sdk/core/ResultCodes.h"

namespace sdk {

inline constexpr const char* kLibraryVersion = "4.0.0.58";

const char* GetLibraryVersion();

// The record's status: 0 connected and usable, 9 no key.
SdkResult GetDeviceStatus(const DeviceHandle& device);

// Text queries: text is a buffer of *length bytes. A short buffer answers kResultBufferTooSmall
// with the needed length (terminator included) in *length.
SdkResult GetFirmwareVersion(const DeviceHandle& device, char* text, uint32_t* length);
// The root texts ("E:\") of every drive of the key, back to back. The buffer is zero-filled
// first; room for 4 bytes per drive and one more is asked for.
SdkResult GetDriveLetters(const DeviceHandle& device, char* text, uint32_t* length);
// Product (manufacturer) text and the HID product (vendor) ID; *length is always set to the
// text's length plus one.
SdkResult GetProductString(const DeviceHandle& device, char* text, uint32_t* length,
                           int32_t* productId);
SdkResult GetVendorString(const DeviceHandle& device, char* text, uint32_t* length,
                          int32_t* vendorId);
// The queries that ask the key itself are the transport's (sdk/transport/DeviceQueries.h).

}  // namespace sdk
