// The facade's queries that ask the key itself: capacity (the key's, its volume's), device
// flags, feature flag, readiness.
#include "sdk/transport/DeviceQueries.h"

#include <bit>
#include <string>

#include "machine/Machine.h"
#include "sdk/core/DeviceRecord.h"
#include "sdk/core/Facade.h"
#include "sdk/transport/ByteFields.h"
#include "sdk/transport/DeviceFile.h"
#include "sdk/transport/ScsiExecutorChoice.h"
#include "sdk/transport/SectorAccessInstance.h"
#include "sdk/transport/SendVendorCommand.h"
#include "sdk/transport/WaitForReady.h"

namespace sdk {

namespace {

// Keys at or above each of these firmware versions are asked by vendor command. Older keys fall
// back to another method, report zero flags, or are not supported.
const FirmwareVersion kCapacityByVendorCommand{2.5, 0};
const FirmwareVersion kFeatureQuery{3.0, 0};
const FirmwareVersion kDeviceStatusQuery{4.3, 0};

constexpr uint32_t kDepositReplyLength = 20;
constexpr uint32_t kFeatureReplyLength = 16;
constexpr uint32_t kStatusReplyLength = 32;

}  // namespace

SdkResult GetCapacity(const DeviceHandle& device, uint64_t* bytes) {
    if (device.IsNull()) return kResultNoDevice;
    if (bytes == nullptr) return kResultInvalidArgument;
    *bytes = 0;
    const DeviceRecord& record = *device.Record();
    DeviceFile file(&record);
    if (file.Open(kPathKindAny) == machine::kInvalidHandle)
        return kResultDeviceError;
    // Older firmware reports capacity in KiB through sector access, and 0 counts as failure.
    // Example: 1,000,000 KiB gives 1,024,000,000 bytes.
    if (record.Firmware() < kCapacityByVendorCommand) {
        const uint32_t kib = GetSectorAccess().GetCapacityKiB(file.Handle());
        if (kib == 0) return kResultDeviceError;
        *bytes = uint64_t{kib} * 1024;
        return kResultSuccess;
    }
    VendorCommand info(kDepositReplyLength, kVendorDepositAreaInfo, kDirectionIn);
    if (!Send(record, file, info)) return kResultDeviceError;
    *bytes = uint64_t{GetLe32(info.Data() + 4)} * 512;
    return kResultSuccess;
}

SdkResult GetVolumeCapacity(const DeviceHandle& device, std::optional<uint64_t>* volumeBytes) {
    if (device.IsNull()) return kResultNoDevice;
    if (volumeBytes == nullptr) return kResultInvalidArgument;
    // Cleared first, so that any failure or a key without drive letters leaves no figure.
    volumeBytes->reset();
    uint64_t keyBytes = 0;
    if (const SdkResult result = GetCapacity(device, &keyBytes); result != kResultSuccess)
        return result;
    const uint32_t mask = device.Record()->DriveMask();
    if (mask == 0) return kResultSuccess;
    machine::DiskSpace space;
    // Uses the lowest drive letter: mask 0x14 has two trailing zeros, which gives drive 2.
    const std::string root = machine::driveRoot(static_cast<unsigned>(std::countr_zero(mask)));
    // A failed free-space query still returns success, with the volume figure left empty.
    if (machine::currentShared()->storage().getDiskFreeSpaceEx(root, space))
        *volumeBytes = space.totalBytes;
    return kResultSuccess;
}

SdkResult GetDeviceFlags(const DeviceHandle& device, uint32_t* flags) {
    if (device.IsNull()) return kResultNoDevice;
    if (flags == nullptr) return kResultInvalidArgument;
    const DeviceRecord& record = *device.Record();
    // Any status other than connected is returned as the result itself.
    if (const uint32_t status = record.Status(); status != kStatusConnected) return status;
    DeviceFile file(&record);
    if (file.Open(kPathKindAny) == machine::kInvalidHandle) return kResultDeviceError;
    *flags = 0;
    // Firmware below 4.3 succeeds with flags 0.
    if (record.Firmware() < kDeviceStatusQuery) return kResultSuccess;
    VendorCommand status(kStatusReplyLength, kVendorDeviceStatus, kDirectionIn);
    if (!Send(record, file, status)) return kResultDeviceError;
    const uint32_t state = GetLe32(status.Data());
    const uint32_t bits = GetLe32(status.Data() + 4);
    // States other than 1 and 2 leave bits 0-1 clear. Example: state 1 with bits 0x00010100 gives
    // 3 | 4 | 8 = 15.
    if (state == 1) *flags = 3;
    if (state == 2) *flags = 2;
    if (bits >> 16 & 0xFF) *flags |= 1u << 2;
    if (bits >> 8 & 0xFF) *flags |= 1u << 3;
    return kResultSuccess;
}

SdkResult GetFeatureFlag(const DeviceHandle& device, bool* flag) {
    if (device.IsNull()) return kResultNoDevice;
    if (flag == nullptr) return kResultInvalidArgument;
    const DeviceRecord& record = *device.Record();
    DeviceFile file(&record);
    if (file.Open(kPathKindAny) == machine::kInvalidHandle) return kResultDeviceError;
    // The key is opened before the firmware check, so a key that cannot be opened reports a device
    // error rather than not supported.
    if (record.Firmware() < kFeatureQuery) return kResultNotSupported;
    VendorCommand query(kFeatureReplyLength, kVendorFeatureQuery, kDirectionIn);
    if (!Send(record, file, query)) return kResultDeviceError;
    *flag = (GetLe32(query.Data() + 8) >> 1 & 1u) != 0;
    return kResultSuccess;
}

SdkResult WaitUntilReady(const DeviceHandle& device) {
    if (device.IsNull()) return kResultNoDevice;
    DeviceFile file(device.Record());
    // Opened as the format engine opens the key.
    if (file.Open(kPathKindRemovable) == machine::kInvalidHandle &&
        file.Open(kPathKindAny) == machine::kInvalidHandle)
        return kResultDeviceError;
    // Readiness is judged by WaitForReady on the open handle for the current platform; a false
    // answer becomes a device error.
    return WaitForReady(file.Handle(), ScsiExecutorChoice::Instance().PlatformType())
               ? kResultSuccess
               : kResultDeviceError;
}

}  // namespace sdk
