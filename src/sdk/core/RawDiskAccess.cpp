/*
 * Decides once per process whether raw disk access is available. Windows 98 SE and Me get it
 * outright. Elsewhere the first volume must open for reading and writing, either directly or
 * through the device-open service. The handle is only a probe and is closed at once.
 */
#include "sdk/core/RawDiskAccess.h"

#include "machine/Machine.h"
#include "sdk/core/DeviceOpenServiceClient.h"
#include "sdk/core/PlatformInfo.h"
#include "sdk/support/Singleton.h"

namespace sdk {

namespace {
constexpr const char* kFirstVolume = "\\\\.\\C:";
}

bool HasRawDiskAccess() { return RawDiskAccess::Instance().Has(); }

RawDiskAccess& RawDiskAccess::Instance() { return Singleton<RawDiskAccess>::Instance(); }

RawDiskAccess::RawDiskAccess()
    : has_(Decide(*machine::currentShared(), PlatformInfo::Instance().PlatformType())) {}

bool RawDiskAccess::Decide(machine::Machine& machine, uint32_t platformType) {
    if (platformType == kPlatformTypeWin98SE || platformType == kPlatformTypeWinMe) return true;
    machine::Storage& storage = machine.storage();
    machine::Handle handle =
        storage.createFile(kFirstVolume, machine::kGenericRead | machine::kGenericWrite,
                           machine::kFileShareRead | machine::kFileShareWrite,
                           machine::kOpenExisting, 0);
    if (handle == machine::kInvalidHandle)
        handle = OpenThroughDeviceOpenService(machine, kFirstVolume);
    if (handle == machine::kInvalidHandle) return false;
    storage.closeHandle(handle);
    return true;
}

}  // namespace sdk
