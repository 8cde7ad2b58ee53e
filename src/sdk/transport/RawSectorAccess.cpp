/*
 * Builds SCSI block commands and runs each through RunRequest. Reads and writes put the LBA
 * big-endian in CDB bytes 2 to 5 and the sector count in byte 8. Geometry comes from one MODE
 * SENSE reply, and both capacities come from one READ CAPACITY reply.
 */
#include "sdk/transport/RawSectorAccess.h"

#include "sdk/core/ResultCodes.h"
#include "sdk/transport/ByteFields.h"
#include "sdk/transport/RunRequest.h"
#include "sdk/transport/ScsiRequest.h"

namespace sdk {

namespace {

constexpr uint8_t kRead10 = 0x28;
constexpr uint8_t kWrite10 = 0x2A;
constexpr uint8_t kModeSense10 = 0x5A;
constexpr uint8_t kReadCapacity10 = 0x25;
constexpr uint8_t kFlexibleDiskPage = 0x05;
constexpr uint32_t kModeSenseLength = 38;
constexpr uint32_t kCapacityLength = 8;

// READ(10) or WRITE(10) on the caller's buffer, which is the transfer buffer itself.
uint32_t transfer(uint8_t opcode, machine::Handle handle, uint8_t* buffer, uint32_t lba,
                  uint8_t count, uint8_t direction) {
    // count is 8 bits, so a transfer is at most 255 × 512 = 130560 bytes. A count of 0 moves
    // nothing, and a null buffer is then accepted.
    const uint32_t length = uint32_t{count} * SectorAccess::kSectorSize;
    if (buffer == nullptr && length != 0) return kResultDeviceError;
    ScsiRequest request(buffer, length, 10, opcode, direction);
    PutBe32(request.Cdb() + 2, lba);
    request.Cdb()[8] = count;
    return RunRequest(handle, request) ? kResultSuccess : kResultDeviceError;
}

}  // namespace

uint32_t RawSectorAccess::Write(machine::Handle handle, const uint8_t* buffer, uint32_t lba,
                                uint8_t count) {
    // The key only reads the buffer of a write.
    return transfer(kWrite10, handle, const_cast<uint8_t*>(buffer), lba, count, kDirectionOut);
}

uint32_t RawSectorAccess::Read(machine::Handle handle, uint8_t* buffer, uint32_t lba,
                               uint8_t count) {
    return transfer(kRead10, handle, buffer, lba, count, kDirectionIn);
}

uint32_t RawSectorAccess::GetGeometry(machine::Handle handle, uint8_t& sectorsPerTrack,
                                      uint16_t& cylinders, uint8_t& heads) {
    ScsiRequest request(kModeSenseLength, 10, kModeSense10, kDirectionIn);
    request.Cdb()[2] = kFlexibleDiskPage;
    // The allocation length equals the 38-byte owned buffer, so the reply cannot run past it.
    request.Cdb()[8] = kModeSenseLength;
    if (!RunRequest(handle, request)) return kResultDeviceError;
    const uint8_t* reply = request.Data();
    // The outputs are assigned only after the command succeeded, so a failed request leaves the
    // caller's values untouched.
    heads = reply[12];
    sectorsPerTrack = reply[13];
    cylinders = GetBe16(reply + 16);
    return kResultSuccess;
}

uint64_t RawSectorAccess::blocks(machine::Handle handle) {
    ScsiRequest request(kCapacityLength, 10, kReadCapacity10, kDirectionIn);
    if (!RunRequest(handle, request)) return 0;
    // The reply's first four bytes are the last block address, big-endian, and adding 1 gives the
    // block count. For example, a last address of 0x0001FFFF gives 131072 blocks.
    return uint64_t{GetBe32(request.Data())} + 1;
}

uint32_t RawSectorAccess::GetCapacityKiB(machine::Handle handle) {
    // Halving turns 512-byte blocks into KiB, so 131072 blocks give 65536 KiB. A failed request
    // yields 0 here as well.
    return static_cast<uint32_t>(blocks(handle) / 2);
}

uint32_t RawSectorAccess::GetSectorCount(machine::Handle handle) {
    // A last address of 0xFFFFFFFF gives a count that 32 bits cannot hold: 0, a failure.
    return static_cast<uint32_t>(blocks(handle));
}

}  // namespace sdk
