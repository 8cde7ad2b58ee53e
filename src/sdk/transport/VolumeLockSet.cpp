/*
 * Takes a key's volumes for exclusive use. OpenAndLock moves the current directory off a drive,
 * opens that drive's volume and, on NT, locks it. Unlock and Release undo this, closing the handle
 * before restoring the directory. volumes_ and savedDirectory_ are indexed by drive number, are
 * shared by every call, and are cleared by the destructor through Release.
 */
#include "sdk/transport/VolumeLockSet.h"

#include "machine/Machine.h"
#include "sdk/core/ResultCodes.h"

namespace sdk {

namespace {

machine::Storage& storage() { return machine::current().storage(); }

bool control(machine::Handle handle, uint32_t code) {
    uint32_t returned = 0;
    return storage().deviceIoControl(handle, code, nullptr, 0, nullptr, 0, &returned);
}

}  // namespace

VolumeLockSet::VolumeLockSet(bool unlockOnRelease) : unlockOnRelease_(unlockOnRelease) {}

VolumeLockSet::~VolumeLockSet() { Release(); }

// Asked again on each call. The lock, unlock and dismount controls are sent only on the NT
// platform; elsewhere, opening the volume is what counts as holding it.
bool VolumeLockSet::isNt() const {
    machine::OsVersionInfo version;
    return machine::current().getVersionEx(machine::VersionRecord::Basic, version) &&
           version.platformId == machine::kPlatformNT;
}

bool VolumeLockSet::LockAll(const DeviceRecord& device) {
    // Bit n of the mask is drive n, with 0 as A, so mask 0x18 handles D and E. The loop stops at
    // the first drive that fails and leaves the earlier drives as they are.
    const uint32_t mask = device.DriveMask();
    for (unsigned drive = 0; drive < kDriveCount; ++drive) {
        if ((mask >> drive & 1u) && !LockVolume(drive, device)) return false;
    }
    return true;
}

bool VolumeLockSet::LockVolume(unsigned drive, const DeviceRecord& device) {
    if (drive >= kDriveCount) return false;
    bool openedHere = false;
    // A volume already held stays held. A volume opened here only for the dismount is released
    // again once the dismount succeeded.
    if (volumes_[drive] == nullptr) {
        uint32_t code = 0;
        if (OpenAndLock(drive, device, code) == nullptr) return false;
        openedHere = true;
    }
    // Off NT no dismount is sent and the step counts as done.
    const bool success = !isNt() || control(volumes_[drive]->Handle(), machine::kFsctlDismountVolume);
    if (openedHere && success) Unlock(drive);
    return success;
}

DeviceFile* VolumeLockSet::OpenAndLock(unsigned drive, const DeviceRecord& device,
                                       uint32_t& outCode) {
    // The failure code is the default; only the success path below overwrites it.
    outCode = kResultVolumeLockFailed;
    if (drive >= kDriveCount) return nullptr;
    const std::string current = storage().getCurrentDirectory();
    const char letter = static_cast<char>('A' + drive);
    // The drive letter of a current directory may be written in either case.
    const bool onDrive = !current.empty() && (current[0] == letter || current[0] == letter + 32);
    // The directory is saved only when the move to the Windows directory worked, so a saved entry
    // always means the process left that drive.
    if (onDrive && storage().setCurrentDirectory(storage().getWindowsDirectory()))
        savedDirectory_[drive] = current;

    volumes_[drive] = std::make_unique<DeviceFile>(&device, true, kAccessReadWrite, kShareReadWrite);
    volumes_[drive]->Open(kPathKindAny, static_cast<int>(drive));
    if (volumes_[drive]->IsOpen() &&
        (!isNt() || control(volumes_[drive]->Handle(), machine::kFsctlLockVolume))) {
        outCode = kResultSuccess;
        return volumes_[drive].get();
    }
    // When the open or lock fails, the directory moves back at once and its entry is cleared, so
    // no later restore repeats the move.
    if (!savedDirectory_[drive].empty()) {
        storage().setCurrentDirectory(current);
        savedDirectory_[drive].clear();
    }
    volumes_[drive].reset();
    return nullptr;
}

bool VolumeLockSet::unlockControl(DeviceFile& file) const {
    return !isNt() || control(file.Handle(), machine::kFsctlUnlockVolume);
}

void VolumeLockSet::restoreDirectory(unsigned drive) {
    // An empty entry means no directory was moved off this drive.
    if (savedDirectory_[drive].empty()) return;
    storage().setCurrentDirectory(savedDirectory_[drive]);
    savedDirectory_[drive].clear();
}

bool VolumeLockSet::Unlock(unsigned drive) {
    if (drive >= kDriveCount || volumes_[drive] == nullptr) return false;
    const bool valid = volumes_[drive]->IsOpen();
    const bool success = valid && unlockControl(*volumes_[drive]);
    // The handle goes first: the directory can only come back to an unlocked volume.
    volumes_[drive].reset();
    restoreDirectory(drive);
    return success;
}

void VolumeLockSet::Release() {
    for (unsigned drive = 0; drive < kDriveCount; ++drive) {
        if (volumes_[drive] != nullptr) {
            // When unlockOnRelease_ is false, the handle is only closed and no unlock control is
            // sent.
            if (unlockOnRelease_ && volumes_[drive]->IsOpen()) unlockControl(*volumes_[drive]);
            volumes_[drive].reset();
        }
        // A directory moved off a volume that was not let go comes back now, rather than the
        // process staying in the Windows directory for good.
        restoreDirectory(drive);
    }
}

}  // namespace sdk
