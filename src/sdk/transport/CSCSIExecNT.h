#pragma once
// The NT family's executor (Windows 2000 and XP): SCSI pass-through on the volume handle. A
// command with data goes out as SCSI_PASS_THROUGH_DIRECT (the data pointer in the block), one
// without as SCSI_PASS_THROUGH. Stateless; may be called from several threads at once.
#include "sdk/transport/SCSIExec.h"

namespace sdk {

class CSCSIExecNT : public SCSIExec {
public:
    // The block: the 44-byte header, sense room at 48 (24 bytes), 80 bytes in all.
    static constexpr uint32_t kBlockSize = 80;
    static constexpr uint32_t kSenseOffset = 48;
    static constexpr uint8_t kSenseLength = 24;
    static constexpr uint8_t kCdbLength = 14;  // whatever the command's own length
    static constexpr uint32_t kTimeOutSeconds = 10;

    bool Exec(machine::Handle handle, const uint8_t* cdb, uint32_t cdbLength, uint8_t* data,
              uint32_t dataLength, uint8_t direction, uint8_t lun) override;
};

}  // namespace sdk
