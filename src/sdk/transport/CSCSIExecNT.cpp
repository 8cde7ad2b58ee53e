/*
 * Builds a fresh pass-through block on the stack for each call and sends it through the current
 * machine's storage device control. A command with data takes the direct form, with its buffer
 * mapped into a 32-bit address window for the length of the call. A command without data takes the
 * buffered form. The call succeeds only when the control call succeeds and the block comes back
 * with a zero SCSI status.
 */
#include "sdk/transport/CSCSIExecNT.h"

#include <algorithm>
#include <cstring>

#include "machine/AddressWindow.h"
#include "machine/Machine.h"
#include "machine/ScsiPassThrough.h"
#include "sdk/transport/ByteFields.h"

namespace sdk {

bool CSCSIExecNT::Exec(machine::Handle handle, const uint8_t* cdb, uint32_t cdbLength,
                       uint8_t* data, uint32_t dataLength, uint8_t direction, uint8_t) {
    namespace spt = machine::spt;
    // The form is chosen by the length alone, so a non-null data pointer with length 0 still takes
    // the buffered form.
    const bool direct = dataLength > 0;
    uint8_t block[kBlockSize] = {};
    PutLe16(block + spt::kLength, spt::kHeaderSize);
    block[spt::kPathId] = 0;
    block[spt::kTargetId] = 1;  // the handle selects the device; the ids are not looked at
    block[spt::kLun] = 0;
    // Always 14, even when up to 16 command bytes are copied below.
    block[spt::kCdbLength] = kCdbLength;
    block[spt::kSenseInfoLength] = kSenseLength;
    block[spt::kDataIn] = direction;
    PutLe32(block + spt::kDataTransferLength, dataLength);
    PutLe32(block + spt::kTimeOutValue, kTimeOutSeconds);
    PutLe32(block + spt::kSenseInfoOffset, kSenseOffset);
    // Copies at most 16 bytes; a null cdb leaves the command bytes zero.
    if (cdb != nullptr) std::memcpy(block + spt::kCdb, cdb, std::min<uint32_t>(cdbLength, 16));

    const auto machine = machine::currentShared();
    uint32_t returned = 0;
    bool ok = false;
    if (direct) {
        // The block carries a 32-bit address: the data is mapped for the duration of the call.
        const auto mapping = machine::addressWindow().map(data, dataLength);
        PutLe32(block + spt::kDataBuffer, mapping.address());
        ok = machine->storage().deviceIoControl(handle, machine::kIoctlScsiPassThroughDirect,
                                                block, kBlockSize, block, kBlockSize, &returned);
    } else {
        // The buffered form passes only the 44-byte header as input but takes the full 80-byte
        // block back, so the sense area at offset 48 can be filled.
        PutLe32(block + spt::kDataBuffer, kBlockSize);
        ok = machine->storage().deviceIoControl(handle, machine::kIoctlScsiPassThrough, block,
                                                spt::kHeaderSize, block, kBlockSize, &returned);
    }
    // The SCSI status is read from the block as it was returned.
    return ok && block[spt::kScsiStatus] == 0;
}

}  // namespace sdk
