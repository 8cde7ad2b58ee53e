#include "sdk/format/DepositApiHolder.h"

#include "sdk/core/ApiFamily.h"
#include "sdk/core/DeviceHandle.h"
#include "sdk/core/DeviceRecord.h"

namespace sdk {

DepositApiHolder::DepositApiHolder(const DeviceHandle& device) {
    if (device.IsNull()) return;
    const ApiRegistry& apis = device.Record()->Apis();
    deposit_ = apis.Find(kDepositApi);
    depositExtension_ = apis.Find(kDepositExtensionApi);
    twin_ = apis.Find(kTwinApi);
}

}  // namespace sdk
