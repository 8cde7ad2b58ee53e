/*
 * Turns a key record into an open device handle. BuildPath picks a drive from the key's drive mask
 * and formats that platform's path. Open then either opens the path on the current machine or, on
 * Windows Me, packs the path's ASPI address into the handle without opening anything. Close
 * releases only real file handles and always returns the object to the invalid state, so a later
 * Open starts afresh.
 */
#include "sdk/transport/DeviceFile.h"

#include <cstdio>

#include "machine/Machine.h"
#include "sdk/core/DeviceRecord.h"
#include "sdk/core/DeviceOpenServiceClient.h"
#include "sdk/core/PlatformInfo.h"
#include "sdk/core/RawDiskAccess.h"
#include "sdk/transport/Win98DeviceName.h"
#include "sdk/transport/AspiHandle.h"
#include "sdk/transport/ScsiExecutorChoice.h"

namespace sdk {

namespace {

// Fixed and other drive types map to kind 0, so a search for kind 2 or 6 never matches them.
uint32_t driveTypeKind(machine::Storage& storage, unsigned drive) {
    switch (storage.getDriveType(machine::driveRoot(drive))) {
        case machine::kDriveRemovable: return kPathKindRemovable;
        case machine::kDriveCdRom: return kPathKindCdRom;
        default: return kPathKindAny;
    }
}

// The drive a path of kind names: kind 0 the drive of index (or the first one for -1), kinds 2
// and 6 the first drive of that type, whatever the index. -1 when the key has none.
int chooseDrive(const DeviceRecord& device, uint32_t kind, int index, machine::Storage& storage) {
    const uint32_t mask = device.DriveMask();
    // Example: index 4 with mask 0x10 gives 4; index 4 with mask 0x08 gives -1.
    if (kind == kPathKindAny && index >= 0)
        return index < static_cast<int>(kDriveCount) && (mask >> index & 1u) ? index : -1;
    // Scans from the lowest drive letter upward. Example: mask 0x18 with kind 2, where drive 4 is
    // the CD-ROM, skips drive 3 and returns 4.
    for (unsigned drive = 0; drive < kDriveCount; ++drive) {
        if (!(mask >> drive & 1u)) continue;
        if (kind == kPathKindAny || driveTypeKind(storage, drive) == kind)
            return static_cast<int>(drive);
    }
    return -1;
}

}  // namespace

DeviceFile::DeviceFile(const DeviceRecord* device, bool closeOnDestroy, uint32_t desiredAccess,
                       uint32_t shareMode)
    : device_(device),
      closeOnDestroy_(closeOnDestroy),
      desiredAccess_(desiredAccess),
      shareMode_(shareMode) {}

DeviceFile::~DeviceFile() {
    if (closeOnDestroy_) Close();
}

std::string DeviceFile::BuildPath(const DeviceRecord& device, uint32_t kind, int index,
                                  uint32_t platformType) {
    // Any other kind yields an empty path on every platform.
    if (kind != kPathKindAny && kind != kPathKindCdRom && kind != kPathKindRemovable) return {};
    if (platformType == kPlatformTypeWinMe) return device.Path(kind);  // the ASPI address
    // The NT family is a range of platform codes, with both ends included.
    const bool nt = platformType >= kPlatformTypeWin2000Sp12 && platformType <= kPlatformTypeWinXP;
    const bool win98 = platformType == kPlatformTypeWin98 || platformType == kPlatformTypeWin98SE;
    if (!nt && !win98) return {};
    auto machine = machine::currentShared();
    const int drive = chooseDrive(device, kind, index, machine->storage());
    if (drive < 0) return {};
    if (nt) {
        char path[8];
        // Example: drive 4 gives "\\.\E:" (six characters plus the terminator).
        std::snprintf(path, sizeof path, "\\\\.\\%c:", 'A' + drive);
        return path;
    }
    char name[256] = {};
    // Looks up the driver's name by the drive's single-bit mask; any answer other than found gives
    // an empty path.
    if (LookupWin98DeviceName(machine->registry(), 1u << drive, nullptr, name, sizeof name) !=
        kWin98NameFound)
        return {};
    return name;
}

machine::Handle DeviceFile::Open(uint32_t kind, int index) {
    // An open file keeps its handle, path and kind unchanged, whatever kind and index are passed.
    if (IsOpen()) return handle_;
    pathKind_ = kind;
    path_.clear();
    if (device_ == nullptr) return handle_;
    const uint32_t platform = ScsiExecutorChoice::Instance().PlatformType();
    path_ = BuildPath(*device_, kind, index, platform);
    // No file is opened here, and machine_ stays unset; if the path does not parse, the handle
    // stays invalid.
    if (platform == kPlatformTypeWinMe) {
        if (const auto address = ParseAspiPath(path_)) {
            handle_ = PackAspiHandle(*address);
            aspiAddress_ = true;
        }
        return handle_;
    }
    if (path_.empty()) return handle_;
    machine_ = machine::currentShared();
    handle_ = machine_->storage().createFile(path_, desiredAccess_, shareMode_,
                                             machine::kOpenExisting, 0);
    // The device-open service is tried only after a failed open, only from Win2000Sp12 onward, and
    // only when raw disk access is available.
    if (handle_ == machine::kInvalidHandle && platform >= kPlatformTypeWin2000Sp12 &&
        HasRawDiskAccess())
        handle_ = OpenThroughDeviceOpenService(*machine_, path_);
    return handle_;
}

void DeviceFile::Close() {
    // An ASPI address is never passed to closeHandle, but the object is reset in every case.
    if (IsOpen() && !aspiAddress_ && machine_) machine_->storage().closeHandle(handle_);
    handle_ = machine::kInvalidHandle;
    aspiAddress_ = false;
    machine_.reset();
}

}  // namespace sdk
