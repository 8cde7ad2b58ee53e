/*
 * Decodes the 44-byte little-endian pass-through header and applies the port driver's checks
 * before a request is sent. readPassThroughHeader pulls each field from its fixed offset.
 * passThroughAcceptable then tests the lengths, the time-out and the sense area, and for the plain
 * form the data area, against the caller's block sizes. passThroughDirection tells which way the
 * data moves.
 */
#include "machine/PassThroughBlock.h"

#include "machine/LittleEndian.h"
#include "machine/ScsiPassThrough.h"

namespace machine {

namespace {

// Treats each range as half-open, and an empty range overlaps nothing. For example, sense at 44
// for 18 bytes and data at 62 only touch. 64-bit sums keep 32-bit fields from wrapping.
bool overlaps(uint64_t a, uint64_t aLength, uint64_t b, uint64_t bLength) {
    return aLength != 0 && bLength != 0 && a < b + bLength && b < a + aLength;
}

}  // namespace

// block must hold at least kHeaderSize bytes; only the fields the checks use are decoded.
PassThroughHeader readPassThroughHeader(const uint8_t* b) {
    PassThroughHeader h;
    h.length = getLe16(b + spt::kLength);
    h.cdbLength = b[spt::kCdbLength];
    h.senseInfoLength = b[spt::kSenseInfoLength];
    h.dataIn = b[spt::kDataIn];
    h.dataTransferLength = getLe32(b + spt::kDataTransferLength);
    h.timeOutValue = getLe32(b + spt::kTimeOutValue);
    h.dataBuffer = getLe32(b + spt::kDataBuffer);
    h.senseInfoOffset = getLe32(b + spt::kSenseInfoOffset);
    return h;
}

bool passThroughAcceptable(const PassThroughHeader& h, bool direct, uint32_t inSize,
                           uint32_t outSize) {
    if (h.length != spt::kHeaderSize || outSize < spt::kHeaderSize) return false;
    if (h.cdbLength == 0 || h.cdbLength > spt::kMaxCdbLength) return false;
    if (h.dataIn > spt::kDataUnspecified) return false;
    // The time-out must be between 1 and 108000 seconds, which is 30 hours.
    if (h.timeOutValue == 0 || h.timeOutValue > 30 * 60 * 60) return false;
    if (h.dataTransferLength > spt::kMaximumTransferLength) return false;
    const uint64_t senseEnd = uint64_t{h.senseInfoOffset} + h.senseInfoLength;
    // A non-empty sense area must start after the header and end within the output block.
    if (h.senseInfoLength != 0 && (h.senseInfoOffset < h.length || senseEnd > outSize))
        return false;
    // In the direct form dataBuffer is an address, not an offset, so it has no place in the block
    // to check.
    if (direct || h.dataTransferLength == 0) return true;
    // The plain form carries its data inside the block, after the header and apart from sense.
    const uint64_t dataEnd = uint64_t{h.dataBuffer} + h.dataTransferLength;
    // Incoming data lands in the output block, and outgoing data is taken from the input block.
    // For example, dataIn 1, offset 64 and length 512 need outSize of at least 576.
    const uint32_t room = h.dataIn == spt::kDataInFromDevice ? outSize : inSize;
    if (h.dataBuffer < h.length || dataEnd > room) return false;
    return !overlaps(h.senseInfoOffset, h.senseInfoLength, h.dataBuffer, h.dataTransferLength);
}

PassThroughDirection passThroughDirection(const PassThroughHeader& h) {
    if (h.dataTransferLength == 0) return PassThroughDirection::None;
    // Any dataIn other than kDataOut, including unspecified, counts as In.
    return h.dataIn == spt::kDataOut ? PassThroughDirection::Out : PassThroughDirection::In;
}

}  // namespace machine
