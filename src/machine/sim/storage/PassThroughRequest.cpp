#include "machine/sim/storage/PassThroughRequest.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "machine/AddressWindow.h"
#include "machine/ScsiPassThrough.h"
#include "machine/Storage.h"
#include "machine/SystemErrors.h"
#include "machine/sim/storage/Fields.h"

namespace machine::sim {

namespace {

struct Header {
    uint16_t length;
    uint8_t cdbLength;
    uint8_t senseInfoLength;
    uint8_t dataIn;
    uint32_t dataTransferLength;
    uint32_t timeOutValue;
    uint32_t dataBuffer;
    uint32_t senseInfoOffset;
};

Header readHeader(const uint8_t* b) {
    return {getLe16(b + spt::kLength),
            b[spt::kCdbLength],
            b[spt::kSenseInfoLength],
            b[spt::kDataIn],
            getLe32(b + spt::kDataTransferLength),
            getLe32(b + spt::kTimeOutValue),
            getLe32(b + spt::kDataBuffer),
            getLe32(b + spt::kSenseInfoOffset)};
}

bool overlaps(uint64_t a, uint64_t aLength, uint64_t b, uint64_t bLength) {
    return aLength != 0 && bLength != 0 && a < b + bLength && b < a + aLength;
}

// The checks the port driver makes before anything is sent; true when the block is acceptable.
bool headerAcceptable(const Header& h, bool direct, uint32_t inSize, uint32_t outSize) {
    if (h.length != spt::kHeaderSize || outSize < spt::kHeaderSize) return false;
    if (h.cdbLength == 0 || h.cdbLength > spt::kMaxCdbLength) return false;
    if (h.dataIn > spt::kDataUnspecified) return false;
    if (h.timeOutValue == 0 || h.timeOutValue > 30 * 60 * 60) return false;
    if (h.dataTransferLength > spt::kMaximumTransferLength) return false;
    const uint64_t senseEnd = uint64_t{h.senseInfoOffset} + h.senseInfoLength;
    if (h.senseInfoLength != 0 && (h.senseInfoOffset < h.length || senseEnd > outSize))
        return false;
    if (direct || h.dataTransferLength == 0) return true;
    // The plain form carries its data inside the block, after the header and apart from sense.
    const uint64_t dataEnd = uint64_t{h.dataBuffer} + h.dataTransferLength;
    const uint32_t room = h.dataIn == spt::kDataInFromDevice ? outSize : inSize;
    if (h.dataBuffer < h.length || dataEnd > room) return false;
    return !overlaps(h.senseInfoOffset, h.senseInfoLength, h.dataBuffer, h.dataTransferLength);
}

DataDirection directionOf(const Header& h) {
    if (h.dataTransferLength == 0) return DataDirection::None;
    return h.dataIn == spt::kDataOut ? DataDirection::Out : DataDirection::In;
}

}  // namespace

IoOutcome runPassThrough(SimKey& unit, uint32_t code, const void* in, uint32_t inSize, void* out,
                         uint32_t outSize) {
    const bool direct = code == kIoctlScsiPassThroughDirect;
    if (in == nullptr || out == nullptr || inSize < spt::kHeaderSize)
        return IoOutcome::failure(kErrorInvalidParameter);
    // The system buffer: the input copied in, as large as the larger of the two blocks.
    std::vector<uint8_t> system(std::max(inSize, outSize), 0);
    std::memcpy(system.data(), in, inSize);
    const Header h = readHeader(system.data());
    if (!headerAcceptable(h, direct, inSize, outSize))
        return IoOutcome::failure(kErrorInvalidParameter);

    IoOutcome outcome;
    outcome.cdb.assign(system.begin() + spt::kCdb, system.begin() + spt::kCdb + h.cdbLength);
    uint8_t* data = nullptr;
    if (h.dataTransferLength != 0) {
        data = direct ? addressWindow().resolve(h.dataBuffer, h.dataTransferLength)
                      : system.data() + h.dataBuffer;
        if (data == nullptr) return IoOutcome::failure(kErrorNoAccess);
    }
    const CommandResult r = unit.execute(outcome.cdb, {data, h.dataTransferLength}, directionOf(h));
    if (r.outcome == Outcome::DeviceGone) return IoOutcome::failure(kErrorDeviceNotConnected);

    system[spt::kScsiStatus] = r.status;
    setLe32(system.data() + spt::kDataTransferLength, r.transferred);
    uint32_t returned = spt::kHeaderSize;
    uint8_t senseLength = 0;
    if (r.status == scsi::kCheckCondition && h.senseInfoLength != 0) {
        const SenseData sense = r.senseData();
        senseLength = static_cast<uint8_t>(std::min<size_t>(h.senseInfoLength, sense.size()));
        std::memcpy(system.data() + h.senseInfoOffset, sense.data(), senseLength);
        returned = h.senseInfoOffset + senseLength;
    }
    system[spt::kSenseInfoLength] = senseLength;
    if (!direct && directionOf(h) == DataDirection::In)
        returned = std::max(returned, h.dataBuffer + r.transferred);
    returned = std::min(returned, outSize);
    std::memcpy(out, system.data(), returned);
    outcome.ok = true;
    outcome.bytesReturned = returned;
    return outcome;
}

}  // namespace machine::sim
