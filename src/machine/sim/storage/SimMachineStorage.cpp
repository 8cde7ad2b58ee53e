// The simulated PC's storage services: its storage stack, the ASPI library, the device-open
// service and COM.
#include "machine/sim/SimMachine.h"
#include "machine/sim/storage/SimAspiLibrary.h"
#include "machine/sim/storage/SimDeviceOpenService.h"
#include "machine/sim/storage/SimStorageStack.h"

namespace machine::sim {

Storage& SimMachine::storage() { return *storage_; }

Libraries& SimMachine::libraries() { return storage_->aspi(); }

std::shared_ptr<DeviceOpenService> SimMachine::createDeviceOpenService() {
    if (!description_.storage.deviceOpenService) return nullptr;
    return std::make_shared<SimDeviceOpenService>(*storage_);
}

long SimMachine::initializeCom() {
    std::lock_guard lock(mutex_);
    ++comInitializations_;
    return 0;
}

int SimMachine::comInitializations() const {
    std::lock_guard lock(mutex_);
    return comInitializations_;
}

}  // namespace machine::sim
