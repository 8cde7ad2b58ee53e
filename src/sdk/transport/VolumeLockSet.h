#pragma once
// Takes a key's mounted volumes offline before a format: each volume is opened and, on the NT
// family, locked and dismounted, then unlocked again. A volume that fails stays held until
// Release. A process whose current directory lies on a volume keeps that volume open and its
// lock would fail, so the current directory moves to the Windows directory for the lock and
// comes back when the volume is let go.
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "sdk/core/DeviceRecord.h"
#include "sdk/transport/DeviceFile.h"

namespace sdk {

class VolumeLockSet {
public:
    explicit VolumeLockSet(bool unlockOnRelease = true);
    // Releases what is still held.
    ~VolumeLockSet();
    VolumeLockSet(const VolumeLockSet&) = delete;
    VolumeLockSet& operator=(const VolumeLockSet&) = delete;

    // Every drive of the key, A to Z, until the first failure. True when all succeeded (and for
    // a key without drives).
    bool LockAll(const DeviceRecord& device);
    bool LockVolume(unsigned drive, const DeviceRecord& device);
    // The volume opened and (on the NT family) locked, held in the drive's slot; null with
    // outCode 7 when it cannot be opened or locked.
    DeviceFile* OpenAndLock(unsigned drive, const DeviceRecord& device, uint32_t& outCode);
    bool Unlock(unsigned drive);
    // Unlocks (when asked to at construction) and closes every held volume and restores every
    // moved current directory.
    void Release();

    bool IsHeld(unsigned drive) const { return drive < kDriveCount && volumes_[drive] != nullptr; }

private:
    bool isNt() const;
    bool unlockControl(DeviceFile& file) const;
    void restoreDirectory(unsigned drive);

    bool unlockOnRelease_;
    std::array<std::unique_ptr<DeviceFile>, kDriveCount> volumes_;
    std::array<std::string, kDriveCount> savedDirectory_;
};

}  // namespace sdk
