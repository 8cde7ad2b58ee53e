#pragma once
// How vendor commands reach a key in HID-only mode: a channel over the key's HID interface,
// written by the discovery layer (HID report protocol, per-key mutex) and registered here. Until
// one is registered every HID-only command fails.
#include "sdk/transport/VendorCommand.h"

namespace sdk {

class DeviceRecord;

class CommandChannel {
public:
    virtual ~CommandChannel() = default;
    // Runs the command on the key whose HID interface device describes (device type 4): the
    // same code, parameters and data phase as the SCSI form, the reply in command.Data(). True
    // when the key answered the command's code with a zero status.
    virtual bool Execute(const DeviceRecord& device, VendorCommand& command) = 0;
};

// The channel stays registered until replaced (null unregisters); it must outlive its use.
void RegisterHidCommandChannel(CommandChannel* channel);
CommandChannel* GetHidCommandChannel();

}  // namespace sdk
