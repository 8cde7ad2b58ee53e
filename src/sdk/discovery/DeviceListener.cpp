/*
 * Connects application listeners to ZAVADOV. Each listener owns an adapter that ZAVADOV keeps and
 * calls, and the adapter turns notification codes into the listener's callbacks.
 */
#include "sdk/discovery/DeviceListener.h"

#include "sdk/discovery/ZAVADOV.h"

namespace sdk {

void CListenerAdapter::Dispatch(ZAVADOV& /*registry*/, DeviceHandle device, uint32_t code) {
    switch (code) {
        case kNotifyConnected:
            listener_.DeviceConnected(device);
            break;
        case kNotifyDisconnected:
            listener_.DeviceDisconnected(device);
            break;
        case kNotifyChanged:
            listener_.DeviceChanged(device);
            break;
        default:
            break;
    }
}

DeviceListener::DeviceListener() : adapter_(*this) {}

// Runs even when a derived destructor already unregistered; removal then finds nothing to remove.
DeviceListener::~DeviceListener() { UnregisterDeviceListener(this); }

SdkResult RegisterDeviceListener(DeviceListener* listener) {
    if (listener == nullptr) return kResultInvalidArgument;
    ZAVADOV::Instance().RegisterListener(*listener);
    return kResultSuccess;
}

void UnregisterDeviceListener(DeviceListener* listener) {
    if (listener == nullptr) return;
    // A registry that was never made (or is gone after SDK fini) holds no trace of it.
    if (ZAVADOV* registry = ZAVADOV::InstanceIfCreated()) registry->RemoveAdapter(listener->Adapter());
}

}  // namespace sdk
