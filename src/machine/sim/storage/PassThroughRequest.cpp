/*
 * Runs one SCSI pass-through request against a unit. It copies the caller's input into a system
 * buffer, checks the header and executes the CDB. It then writes the status, transfer length and
 * sense back into that buffer and copies as much of it as fits into the output. The buffered form
 * keeps its data inside the system buffer at offset dataBuffer, while the direct form carries an
 * address that is resolved through the address window.
 */
#include "machine/sim/storage/PassThroughRequest.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "machine/AddressWindow.h"
#include "machine/PassThroughBlock.h"
#include "machine/ScsiPassThrough.h"
#include "machine/Storage.h"
#include "machine/SystemErrors.h"
#include "machine/LittleEndian.h"

namespace machine::sim {

namespace {

DataDirection directionOf(const PassThroughHeader& h) {
    switch (passThroughDirection(h)) {
        case PassThroughDirection::None: return DataDirection::None;
        case PassThroughDirection::Out: return DataDirection::Out;
        case PassThroughDirection::In: break;
    }
    return DataDirection::In;
}

}  // namespace

IoOutcome runPassThrough(SimKey& unit, uint32_t code, const void* in, uint32_t inSize, void* out,
                         uint32_t outSize) {
    const bool direct = code == kIoctlScsiPassThroughDirect;
    // Null buffers, or an input shorter than the header, fail before anything is copied.
    if (in == nullptr || out == nullptr || inSize < spt::kHeaderSize)
        return IoOutcome::failure(kErrorInvalidParameter);
    // The system buffer: the input copied in, as large as the larger of the two blocks.
    std::vector<uint8_t> system(std::max(inSize, outSize), 0);
    std::memcpy(system.data(), in, inSize);
    const PassThroughHeader h = readPassThroughHeader(system.data());
    if (!passThroughAcceptable(h, direct, inSize, outSize))
        return IoOutcome::failure(kErrorInvalidParameter);

    IoOutcome outcome;
    outcome.cdb.assign(system.begin() + spt::kCdb, system.begin() + spt::kCdb + h.cdbLength);
    uint8_t* data = nullptr;
    if (h.dataTransferLength != 0) {
        data = direct ? addressWindow().resolve(h.dataBuffer, h.dataTransferLength)
                      : system.data() + h.dataBuffer;
        // A direct data address that does not resolve fails with access denied before the unit
        // sees the command.
        if (data == nullptr) return IoOutcome::failure(kErrorNoAccess);
    }
    const CommandResult r = unit.execute(outcome.cdb, {data, h.dataTransferLength}, directionOf(h));
    // Only a device that is gone fails the call. Any other result, including a check condition, is
    // a successful call whose SCSI status lies in the header.
    if (r.outcome == Outcome::DeviceGone) return IoOutcome::failure(kErrorDeviceNotConnected);

    system[spt::kScsiStatus] = r.status;
    putLe32(system.data() + spt::kDataTransferLength, r.transferred);
    uint32_t returned = spt::kHeaderSize;
    uint8_t senseLength = 0;
    if (r.status == scsi::kCheckCondition && h.senseInfoLength != 0) {
        const SenseData sense = r.senseData();
        senseLength = static_cast<uint8_t>(std::min<size_t>(h.senseInfoLength, sense.size()));
        std::memcpy(system.data() + h.senseInfoOffset, sense.data(), senseLength);
        // Sense is copied only on check condition, and only as much as the caller's length allows;
        // the returned size then runs to the end of the sense.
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
