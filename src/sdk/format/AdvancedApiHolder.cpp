#include "sdk/format/AdvancedApiHolder.h"

#include "sdk/core/ApiFamily.h"
#include "sdk/core/DeviceHandle.h"
#include "sdk/core/DeviceRecord.h"

namespace sdk {

AdvancedApiHolder::AdvancedApiHolder(const DeviceHandle& device) {
    if (device.IsNull()) return;
    advanced_ = device.Record()->Apis().Find(kAdvancedApi);
}

}  // namespace sdk
