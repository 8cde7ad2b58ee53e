/*
 * Runs the Windows 98 USB storage driver's private request against an attached key's units. The
 * input block is copied into a zeroed buffer, and its function word picks a readiness query, an
 * execute on the first unit or an execute on a chosen logical unit. Execute resolves the command,
 * status and data addresses through the address window and runs the command on the unit. On
 * success the block is copied back to the caller, unchanged.
 */
#include "machine/sim/storage/Win98DriverRequest.h"

#include <algorithm>
#include <cstring>

#include "machine/AddressWindow.h"
#include "machine/SystemErrors.h"
#include "machine/Win98UsbStorage.h"
#include "machine/LittleEndian.h"

namespace machine::sim {

namespace {

IoOutcome query(const std::vector<std::shared_ptr<SimKey>>& units, const uint8_t* block) {
    // The query's data length field carries the query code, not a length; any other value is
    // refused. Only the first unit is asked.
    if (getLe32(block + usb98::kDataLength) != usb98::kQueryUnitReady)
        return IoOutcome::failure(kErrorInvalidParameter);
    SimKey& unit = *units.front();
    if (unit.isGone()) return IoOutcome::failure(kErrorDeviceNotConnected);
    if (!unit.isReady()) return IoOutcome::failure(kErrorNotReady);
    IoOutcome ok;
    ok.ok = true;
    return ok;
}

IoOutcome execute(SimKey& unit, const uint8_t* block) {
    const uint32_t cdbLength = getLe32(block + usb98::kCdbLength);
    const uint32_t dataLength = getLe32(block + usb98::kDataLength);
    // A command block of 1 to 16 bytes is accepted; a zero data length needs no data address.
    if (cdbLength == 0 || cdbLength > 16) return IoOutcome::failure(kErrorInvalidParameter);
    const uint8_t* cdb = addressWindow().resolve(getLe32(block + usb98::kCdbAddress), cdbLength);
    uint8_t* status = addressWindow().resolve(getLe32(block + usb98::kStatusAddress), 4);
    uint8_t* data = nullptr;
    if (dataLength != 0) data = addressWindow().resolve(getLe32(block + usb98::kDataAddress), dataLength);
    if (cdb == nullptr || status == nullptr || (dataLength != 0 && data == nullptr))
        return IoOutcome::failure(kErrorNoAccess);

    IoOutcome outcome;
    outcome.cdb.assign(cdb, cdb + cdbLength);
    DataDirection direction = DataDirection::None;
    // A non-zero data-in flag means the unit sends data; otherwise data flows to the unit only
    // when there is some, e.g. 512 bytes with the flag at 0 is an Out transfer.
    if (getLe32(block + usb98::kDataIn) != 0) direction = DataDirection::In;
    else if (dataLength != 0) direction = DataDirection::Out;
    const CommandResult r = unit.execute(outcome.cdb, {data, dataLength}, direction);
    // Only a unit that went away fails the request; any other outcome succeeds with its SCSI
    // status in the status word.
    if (r.outcome == Outcome::DeviceGone) return IoOutcome::failure(kErrorDeviceNotConnected);
    // The status word: 0 when the command went well, else the SCSI status.
    putLe32(status, r.status);
    outcome.ok = true;
    return outcome;
}

}  // namespace

IoOutcome runWin98Request(const std::vector<std::shared_ptr<SimKey>>& units,
                          const Win98DriverDescription& driver, const void* in, uint32_t inSize,
                          void* out, uint32_t outSize) {
    if (in == nullptr || inSize < usb98::kBlockSize || units.empty())
        return IoOutcome::failure(kErrorInvalidParameter);
    // Zero-filled so fields past the end of a shorter input block read as zero.
    uint8_t block[usb98::kLunBlockSize] = {};
    std::memcpy(block, in, std::min<size_t>(inSize, sizeof block));

    IoOutcome outcome;
    switch (getLe32(block + usb98::kFunction)) {
        case usb98::kFunctionQuery: outcome = query(units, block); break;
        case usb98::kFunctionExecute: outcome = execute(*units.front(), block); break;
        case usb98::kFunctionExecuteOnLun: {
            const uint32_t lun = getLe32(block + usb98::kLun);
            if (!driver.executesOnLun || inSize < usb98::kLunBlockSize || lun >= units.size())
                return IoOutcome::failure(kErrorInvalidParameter);
            outcome = execute(*units[lun], block);
            break;
        }
        default: return IoOutcome::failure(kErrorInvalidParameter);
    }
    if (outcome.ok && out != nullptr) {
        // The block goes back as it came; only the status word (outside it) has changed.
        const uint32_t returned = std::min<uint32_t>(outSize, std::min<uint32_t>(inSize, sizeof block));
        std::memcpy(out, block, returned);
        outcome.bytesReturned = returned;
    }
    return outcome;
}

}  // namespace machine::sim
