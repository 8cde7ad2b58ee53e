#pragma once
// A SCSI pass-through block (ScsiPassThrough.h) as the NT port driver reads and checks it before
// anything is sent to the device, whatever the device is: the simulated key's storage stack and
// the real machine's SG_IO both start here.
#include <cstdint>

namespace machine {

struct PassThroughHeader {
    uint16_t length = 0;
    uint8_t cdbLength = 0;
    uint8_t senseInfoLength = 0;
    uint8_t dataIn = 0;
    uint32_t dataTransferLength = 0;
    uint32_t timeOutValue = 0;  // seconds
    uint32_t dataBuffer = 0;    // offset in the block (plain form) or address (direct form)
    uint32_t senseInfoOffset = 0;
};

// The header at the start of a block of at least spt::kHeaderSize bytes.
PassThroughHeader readPassThroughHeader(const uint8_t* block);

// The port driver's checks: lengths, offsets, direction and time-out in place; true when the
// block may be sent. inSize and outSize are the sizes of the caller's two blocks.
bool passThroughAcceptable(const PassThroughHeader& h, bool direct, uint32_t inSize,
                           uint32_t outSize);

enum class PassThroughDirection { None, In, Out };

// Where the data goes: none when there is none to move.
PassThroughDirection passThroughDirection(const PassThroughHeader& h);

}  // namespace machine
