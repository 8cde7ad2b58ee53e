#include "machine/sim/plug/SimPlugBoard.h"

#include "machine/sim/SimMachine.h"
#include "machine/sim/hid/SimHidKeyInterface.h"

namespace machine::sim {

SimPlugBoard::SimPlugBoard(SimMachine& machine) : machine_(machine) {}

PluggedDevice SimPlugBoard::plugHid(std::shared_ptr<SimHidDevice> device) {
    PluggedDevice plugged;
    const HidAttributes& a = device->identity().attributes;
    plugged.hidPath = machine_.hidBus().makePath(a.vendorId, a.productId);
    plugged.hid = std::move(device);
    machine_.hidBus().attach(plugged.hidPath, plugged.hid);
    machine_.notificationHub().broadcastInterface(kDbtDeviceArrival, kHidClassGuid,
                                                  plugged.hidPath);
    return plugged;
}

PluggedDevice SimPlugBoard::plugKeyInterface(std::shared_ptr<SimKey> key,
                                             std::optional<HidIdentity> identity,
                                             std::optional<HidCapabilities> capabilities) {
    auto hid = std::make_shared<SimHidKeyInterface>(
        key, identity.value_or(SimHidKeyInterface::keyIdentity(key->settings())),
        capabilities.value_or(SimHidKeyInterface::keyCapabilities()));
    PluggedDevice plugged = plugHid(std::move(hid));
    plugged.key = std::move(key);
    return plugged;
}

void SimPlugBoard::unplug(PluggedDevice& device) {
    if (device.key) device.key->goAway();
    if (!device.hidPath.empty() && machine_.hidBus().detach(device.hidPath)) {
        machine_.notificationHub().broadcastInterface(kDbtDeviceRemoveComplete, kHidClassGuid,
                                                      device.hidPath);
    }
}

void SimPlugBoard::resume() { machine_.notificationHub().broadcastResume(); }

}  // namespace machine::sim
