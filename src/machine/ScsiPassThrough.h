#pragma once
// The NT family's SCSI pass-through blocks (SCSI_PASS_THROUGH and SCSI_PASS_THROUGH_DIRECT) in
// their published 32-bit layout: a 44-byte header, the same in both forms except that offset 20
// holds the data's offset inside the block (plain form) or its address (direct form, an address
// of the address window).
#include <cstddef>
#include <cstdint>

namespace machine::spt {

constexpr size_t kHeaderSize = 44;
constexpr size_t kLength = 0;  // 16-bit
constexpr size_t kScsiStatus = 2;
constexpr size_t kPathId = 3;
constexpr size_t kTargetId = 4;
constexpr size_t kLun = 5;
constexpr size_t kCdbLength = 6;
constexpr size_t kSenseInfoLength = 7;
constexpr size_t kDataIn = 8;
constexpr size_t kDataTransferLength = 12;  // 32-bit
constexpr size_t kTimeOutValue = 16;        // 32-bit, seconds
constexpr size_t kDataBuffer = 20;          // 32-bit: offset (plain) or address (direct)
constexpr size_t kSenseInfoOffset = 24;     // 32-bit
constexpr size_t kCdb = 28;                 // 16 bytes
constexpr size_t kMaxCdbLength = 16;

// DataIn
constexpr uint8_t kDataOut = 0;
constexpr uint8_t kDataInFromDevice = 1;
constexpr uint8_t kDataUnspecified = 2;

// The most one request may move, as the USB storage port reports it.
constexpr uint32_t kMaximumTransferLength = 0x10000;

}  // namespace machine::spt
