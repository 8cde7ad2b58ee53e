#pragma once
// One SCSI command as the SDK sends it: the command block, the data buffer (owned or the
// caller's), the direction and the logical unit. Built for one command and destroyed after it.
#include <cstdint>
#include <vector>

namespace sdk {

constexpr uint8_t kDirectionOut = 0;  // data to the key, or no data
constexpr uint8_t kDirectionIn = 1;   // data from the key
constexpr uint8_t kLunAny = 0xFF;     // no specific logical unit: what every request here uses

class ScsiRequest {
public:
    // Allocates a zero-filled data buffer of dataLength bytes and a zero-filled CDB of
    // cdbLength bytes whose byte 0 is opcode.
    ScsiRequest(uint32_t dataLength, uint32_t cdbLength, uint8_t opcode, uint8_t direction,
                uint8_t lun = kLunAny);
    // Uses the caller's buffer of dataLength bytes without owning it.
    ScsiRequest(uint8_t* buffer, uint32_t dataLength, uint32_t cdbLength, uint8_t opcode,
                uint8_t direction, uint8_t lun = kLunAny);
    virtual ~ScsiRequest();
    ScsiRequest(const ScsiRequest&) = delete;
    ScsiRequest& operator=(const ScsiRequest&) = delete;

    // Called after a successful execution; a request that can tell a bad reply says false.
    virtual bool CheckReply();

    // The bytes to move in this execution: at most the buffer's capacity.
    bool SetDataLength(uint32_t length);

    uint8_t* Cdb() { return cdb_.data(); }
    const uint8_t* Cdb() const { return cdb_.data(); }
    uint32_t CdbLength() const { return cdbLength_; }
    uint8_t* Data() { return data_; }
    const uint8_t* Data() const { return data_; }
    uint32_t DataLength() const { return dataLength_; }
    uint32_t DataCapacity() const { return dataCapacity_; }
    uint8_t Direction() const { return direction_; }
    bool OwnsData() const { return owns_; }
    uint8_t Lun() const { return lun_; }

private:
    uint32_t cdbLength_;
    std::vector<uint8_t> cdb_;
    std::vector<uint8_t> owned_;
    uint8_t* data_;
    uint32_t dataLength_;
    uint32_t dataCapacity_;
    uint8_t direction_;
    uint8_t lun_;
    bool owns_ = false;
};

}  // namespace sdk
