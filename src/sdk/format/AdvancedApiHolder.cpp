#include "sdk/format/AdvancedApiHolder.h"

#include "sdk/core/ApiFamily.h"
#include "sdk/core/DeviceHandle.h"
#include "sdk/core/DeviceRecord.h"
#include "sdk/core/ResultCodes.h"
#include "sdk/core/PlatformInfo.h"
#include "sdk/core/RawDiskAccess.h"
#include "sdk/format/FormatSink.h"
#include "sdk/format/KeyFinisher.h"
#include "sdk/format/RunFormat.h"
#include "sdk/transport/DeviceFile.h"
#include "sdk/transport/ScsiExecutorChoice.h"
#include "sdk/transport/SectorAccessInstance.h"
#include "sdk/transport/VolumeLockSet.h"

namespace sdk {

AdvancedApiHolder::AdvancedApiHolder(const DeviceHandle& device) {
    if (device.IsNull()) return;
    advanced_ = device.Record()->Apis().Find(kAdvancedApi);
}

uint32_t AdvancedApiHolder::Format(SdkRequest* request, FormatSink* sink, uint8_t dismountFirst) {
    const DeviceRecord* device = advanced_ != nullptr ? advanced_->Device() : nullptr;
    if (device == nullptr) return kResultNotSupported;
    // A block meant for another operation is refused before any volume is dismounted for it.
    if (AsFormatRequest(request) == nullptr) {
        FormatSinkNotifier(sink).OnError(kResultInvalidArgument, kFormatErrorText);
        return kResultInvalidArgument;
    }
    const uint32_t platform = ScsiExecutorChoice::Instance().PlatformType();
    // The NT family takes volumes offline; NT 4 is left out, for it has no device path to open
    // a volume by: its lock could only fail, and would be reported as a volume in use.
    if (dismountFirst != 0 && HasRawDiskAccess() && platform >= kPlatformTypeWin2000Sp12) {
        // Released when this scope ends, on success as on failure: the dismount is what the
        // format needs, and the format opens the key afresh.
        VolumeLockSet volumes;
        if (!volumes.LockAll(*device)) return kResultVolumeLockFailed;
    }
    DeviceFile file(device);
    if (file.Open(kPathKindRemovable) == machine::kInvalidHandle &&
        file.Open(kPathKindAny) == machine::kInvalidHandle) {
        return kResultDeviceError;
    }
    return RunFormat(GetSectorAccess(), file.Handle(), request, sink, [&](machine::Handle) {
        return FinishFormattedKey(*device, file, platform);
    });
}

}  // namespace sdk
