/*
 * Holds one SCSI command's CDB and data buffer. The owning constructor first delegates to the
 * borrowing one with a null buffer, then replaces it with its own zero-filled storage.
 */
#include "sdk/transport/ScsiRequest.h"

#include <algorithm>

namespace sdk {

ScsiRequest::ScsiRequest(uint32_t dataLength, uint32_t cdbLength, uint8_t opcode,
                         uint8_t direction, uint8_t lun)
    : ScsiRequest(nullptr, dataLength, cdbLength, opcode, direction, lun) {
    owned_.assign(dataLength, 0);
    // A zero length leaves data_ null rather than pointing into an empty vector.
    data_ = owned_.empty() ? nullptr : owned_.data();
    owns_ = true;
}

ScsiRequest::ScsiRequest(uint8_t* buffer, uint32_t dataLength, uint32_t cdbLength,
                         uint8_t opcode, uint8_t direction, uint8_t lun)
    : cdbLength_(cdbLength),
      cdb_(std::max<uint32_t>(cdbLength, 1), 0),  // room for the operation code in any case
      data_(buffer),
      dataLength_(dataLength),
      dataCapacity_(dataLength),
      direction_(direction),
      lun_(lun) {
    cdb_[0] = opcode;
}

ScsiRequest::~ScsiRequest() = default;

// The base request accepts every reply.
bool ScsiRequest::CheckReply() { return true; }

bool ScsiRequest::SetDataLength(uint32_t length) {
    if (length > dataCapacity_) return false;
    dataLength_ = length;
    return true;
}

}  // namespace sdk
