/*
 * Sends SCSI commands through the Windows 98 USB storage driver's private device control. Each
 * call fills a little-endian block with mapped 32-bit addresses of the command, the data and a
 * local status word, and the driver writes the outcome into that word. A command for one logical
 * unit uses the larger block and is refused unless DriverSupportsLun allows it. DriverQuery sends
 * the unit-ready query in the smaller block.
 */
#include "sdk/transport/CSCSIExecWin98.h"

#include "machine/AddressWindow.h"
#include "machine/Machine.h"
#include "machine/Win98UsbStorage.h"
#include "sdk/support/Log.h"
#include "sdk/transport/ByteFields.h"
#include "sdk/transport/ScsiRequest.h"
#include "sdk/transport/Win98Driver.h"

namespace sdk {

CSCSIExecWin98::CSCSIExecWin98(bool driverSupportsLun) : driverSupportsLun_(driverSupportsLun) {}

bool CSCSIExecWin98::DriverSupportsLun() {
    // When the constructor was given a verdict, the lambda changes nothing. Otherwise the
    // installed driver is read exactly once, and concurrent first callers wait for that single
    // decision. If the read throws, the flag stays unset and a later call tries again.
    std::call_once(decided_, [this] {
        if (!driverSupportsLun_)
            driverSupportsLun_ = InstalledDriverSupportsLun(*machine::currentShared());
    });
    return *driverSupportsLun_;
}

bool CSCSIExecWin98::Exec(machine::Handle handle, const uint8_t* cdb, uint32_t cdbLength,
                          uint8_t* data, uint32_t dataLength, uint8_t direction, uint8_t lun) {
    namespace usb98 = machine::usb98;
    // A command for any unit never consults DriverSupportsLun.
    const bool onLun = lun != kLunAny;
    if (onLun && !DriverSupportsLun()) {
        RIDIDO_LOG(kLogError,
                   "CSCSIExecWin98::Exec:SCSI command to specific lun not supported with "
                   "installed driver\n");
        return false;
    }
    // The block holds 32-bit addresses: command block, data and status word are mapped for the
    // duration of the call. The driver only reads the command block.
    uint32_t status = 0;
    auto& window = machine::addressWindow();
    const auto cdbMapping = window.map(const_cast<uint8_t*>(cdb), cdbLength);
    const auto dataMapping = window.map(data, dataLength);
    // All three mappings stay in place until the function returns, which is after the driver has
    // finished with the block.
    const auto statusMapping = window.map(&status, sizeof status);

    uint8_t block[usb98::kLunBlockSize] = {};
    PutLe32(block + usb98::kFunction, onLun ? usb98::kFunctionExecuteOnLun : usb98::kFunctionExecute);
    PutLe32(block + usb98::kCdbAddress, cdbMapping.address());
    PutLe32(block + usb98::kCdbLength, cdbLength);
    PutLe32(block + usb98::kDataAddress, dataMapping.address());
    PutLe32(block + usb98::kDataLength, dataLength);
    // Any direction other than kDirectionIn is sent as 0.
    PutLe32(block + usb98::kDataIn, direction == kDirectionIn ? 1 : 0);
    PutLe32(block + usb98::kStatusAddress, statusMapping.address());
    if (onLun) PutLe32(block + usb98::kLun, lun);
    // 36 bytes with the unit field, 32 without; the unit field is written only into the larger
    // block.
    const uint32_t size = onLun ? usb98::kLunBlockSize : usb98::kBlockSize;

    uint32_t returned = 0;
    const bool ok = machine::currentShared()->storage().deviceIoControl(
        handle, machine::kIoctlWin98UsbStorage, block, size, block, size, &returned);
    // A successful control call with a nonzero status word still counts as failure.
    return ok && status == 0;
}

bool CSCSIExecWin98::DriverQuery(machine::Handle handle) {
    namespace usb98 = machine::usb98;
    uint8_t block[usb98::kBlockSize] = {};
    PutLe32(block + usb98::kFunction, usb98::kFunctionQuery);
    PutLe32(block + 16, usb98::kQueryUnitReady);  // the query's code, in the fifth field
    uint32_t returned = 0;
    // The result is only the control call's own success; nothing in the returned block is
    // examined.
    return machine::currentShared()->storage().deviceIoControl(
        handle, machine::kIoctlWin98UsbStorage, block, sizeof block, block, sizeof block, &returned);
}

}  // namespace sdk
