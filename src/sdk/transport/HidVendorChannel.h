#pragma once
// The HID command channel as the transport's Send reaches it in HID-only mode: a vendor command
// of the transport runs over the key's HID interface (HidCommandChannel.h).
#include "sdk/transport/CommandChannel.h"

namespace sdk {

class CHidVendorChannel : public CommandChannel {
public:
    bool Execute(const DeviceRecord& device, VendorCommand& command) override;
    // The process's channel (stateless), registered with the transport at SDK init.
    static CHidVendorChannel& Shared();
};

}  // namespace sdk
