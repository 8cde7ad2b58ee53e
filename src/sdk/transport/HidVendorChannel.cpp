/*
 * Adapts a transport vendor command to the HID command channel: Execute copies the code,
 * parameters, direction and data buffer into a HidVendorCommand and runs it. Shared returns one
 * function-static instance.
 */
#include "sdk/transport/HidVendorChannel.h"

#include "sdk/transport/HidCommandChannel.h"

namespace sdk {

bool CHidVendorChannel::Execute(const DeviceRecord& device, VendorCommand& command) {
    HidVendorCommand hid;
    hid.code = command.Code();
    hid.params = command.Params();
    // Only kDirectionIn counts as data from the key; any other direction value is treated as data
    // to the key.
    hid.fromKey = command.Direction() == kDirectionIn;
    hid.data = command.Data();
    hid.dataLength = command.DataLength();
    return CHidCommandChannel::Execute(device, hid);
}

CHidVendorChannel& CHidVendorChannel::Shared() {
    static CHidVendorChannel channel;
    return channel;
}

}  // namespace sdk
