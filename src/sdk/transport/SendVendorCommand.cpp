/*
 * Routes a vendor command by access mode. Without raw disk access it goes to the registered HID
 * channel; otherwise it becomes one SCSI request on the caller's open file, with the command's own
 * buffer as the transfer buffer.
 */
#include "sdk/transport/SendVendorCommand.h"

#include <algorithm>
#include <atomic>

#include "sdk/core/DeviceRecord.h"
#include "sdk/core/RawDiskAccess.h"
#include "sdk/transport/CommandChannel.h"
#include "sdk/transport/DeviceFile.h"
#include "sdk/transport/RunRequest.h"

namespace sdk {

namespace {
// Null until RegisterHidCommandChannel runs; until then every HID-only Send returns false.
std::atomic<CommandChannel*> hidChannel{nullptr};
}

void RegisterHidCommandChannel(CommandChannel* channel) { hidChannel.store(channel); }

CommandChannel* GetHidCommandChannel() { return hidChannel.load(); }

bool Send(const DeviceRecord& device, DeviceFile& file, VendorCommand& command) {
    if (!HasRawDiskAccess()) {
        CommandChannel* channel = GetHidCommandChannel();
        // Execute is reached only for a HID-type device while a channel is registered. Either
        // condition failing returns false without calling it.
        return device.DeviceType() == kDeviceTypeHid && channel != nullptr &&
               channel->Execute(device, command);
    }
    const VendorCdb cdb = command.Cdb();
    ScsiRequest request(command.Data(), command.DataLength(), kVendorCdbLength, cdb[0],
                        command.Direction(), command.Lun());
    // The CDB was sized to kVendorCdbLength, so all 14 vendor bytes fit. Byte 0 is rewritten with
    // the same value the constructor already placed there.
    std::copy(cdb.begin(), cdb.end(), request.Cdb());
    return RunRequest(file.Handle(), request);
}

}  // namespace sdk
