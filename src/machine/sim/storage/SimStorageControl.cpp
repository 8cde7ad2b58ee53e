// Device I/O control: volume locks and dismounts and SCSI pass-through on the NT family, the USB
// storage driver's request on Windows 98 and 98 SE. Every call is written to the request log.
#include <cstring>

#include "machine/LastError.h"
#include "machine/SystemErrors.h"
#include "machine/sim/storage/PassThroughRequest.h"
#include "machine/sim/storage/SimStorageStack.h"
#include "machine/sim/storage/SimStorageTypes.h"
#include "machine/sim/storage/Win98DriverRequest.h"

namespace machine::sim {

namespace {

// Lock, unlock and dismount go to volumeControl only on the NT family; elsewhere they fail with
// invalid function.
bool isVolumeControl(uint32_t code) {
    return code == kFsctlLockVolume || code == kFsctlUnlockVolume || code == kFsctlDismountVolume;
}

bool isPassThrough(uint32_t code) {
    return code == kIoctlScsiPassThrough || code == kIoctlScsiPassThroughDirect;
}

}  // namespace

// The volume a handle was opened on, while it is still the same key's.
const SimStorageStack::Volume* SimStorageStack::liveVolume(const OpenFile& file) const {
    // A letter can be detached and given to another key while a handle stays open; comparing the
    // key id makes such a stale handle find no volume.
    const auto v = volumes_.find(file.letter);
    return v != volumes_.end() && v->second.key == file.key ? &v->second : nullptr;
}

// FSCTL lock, unlock and dismount, under the stack's lock: 0 or the error.
uint32_t SimStorageStack::volumeControl(Handle handle, OpenFile& file, uint32_t code) {
    uint32_t error = 0;
    // A Win98 key-device handle has no volume to lock or dismount.
    if (file.kind == OpenFile::Kind::KeyDevice) {
        error = kErrorInvalidFunction;
    } else if (file.kind == OpenFile::Kind::SystemVolume) {
        // The system drive can never be locked or dismounted; unlocking it reports not locked,
        // since no lock on it can exist.
        error = code == kFsctlUnlockVolume ? kErrorNotLocked : kErrorAccessDenied;
    } else if (Volume* v = const_cast<Volume*>(liveVolume(file)); v == nullptr) {
        error = kErrorDeviceNotConnected;
    } else if (code == kFsctlLockVolume) {
        // Locking needs no existing lock and no other user of the volume, the calling handle
        // excepted; a second handle on E:, a hold or E: as the current directory makes the lock
        // fail with access denied.
        if (v->lockedBy != kInvalidHandle || volumeInUse(v->letter, handle))
            error = kErrorAccessDenied;
        else
            v->lockedBy = handle;
    } else if (code == kFsctlUnlockVolume) {
        // Only the handle that took the lock can release it.
        if (v->lockedBy != handle)
            error = kErrorNotLocked;
        else
            v->lockedBy = kInvalidHandle;
    } else if (v->dismountFails) {
        error = kErrorAccessDenied;
    } else if (v->fs) {
        v->fs->dismount();  // open files on it are invalid from now on
    }
    return error;
}

// Decides under the stack's lock what to run, runs any command outside it, then logs exactly one
// record per call, whether it failed or not.
bool SimStorageStack::deviceIoControl(Handle handle, uint32_t code, const void* in,
                                      uint32_t inSize, void* out, uint32_t outSize,
                                      uint32_t* bytesReturned) {
    IoRequestRecord record;
    record.handle = handle;
    record.code = code;
    record.inSize = inSize;
    record.outSize = outSize;
    if (in != nullptr) {
        const auto* bytes = static_cast<const uint8_t*>(in);
        record.input.assign(bytes, bytes + inSize);
    }
    if (bytesReturned != nullptr) *bytesReturned = 0;

    IoOutcome outcome;
    std::shared_ptr<SimKey> unit;
    std::vector<std::shared_ptr<SimKey>> units;
    {
        std::lock_guard lock(mutex_);
        const auto it = files_.find(handle);
        if (it == files_.end()) {
            outcome = IoOutcome::failure(kErrorInvalidHandle);
        } else {
            OpenFile& file = it->second;
            record.path = file.path;
            record.key = file.key;
            // Access is checked before the code is dispatched, so a handle lacking the needed
            // rights fails with access denied for any code.
            if (!controlAccessAllowed(code, file.access)) {
                outcome = IoOutcome::failure(kErrorAccessDenied);
            } else if (isVolumeControl(code) && isNt()) {
                outcome.error = volumeControl(handle, file, code);
                outcome.ok = outcome.error == 0;
            } else if (isPassThrough(code) && isNt() && file.kind == OpenFile::Kind::KeyVolume) {
                const Volume* v = liveVolume(file);
                if (v == nullptr) outcome = IoOutcome::failure(kErrorDeviceNotConnected);
                else unit = v->unit;
            } else if (code == kIoctlWin98UsbStorage && isWin98() &&
                       file.kind == OpenFile::Kind::KeyDevice) {
                // The Win98 driver request is sent with every unit of the key, one per logical
                // unit.
                const auto key = keys_.find(file.key);
                if (key == keys_.end()) outcome = IoOutcome::failure(kErrorDeviceNotConnected);
                else
                    for (const auto& v : key->second.attachment.volumes) units.push_back(v.unit);
            } else {
                outcome = IoOutcome::failure(kErrorInvalidFunction);
            }
        }
    }
    // Commands run outside the stack's lock: the key serialises them itself.
    if (unit) outcome = runPassThrough(*unit, code, in, inSize, out, outSize);
    if (!units.empty())
        outcome = runWin98Request(units, description_.win98Driver, in, inSize, out, outSize);
    // Sectors are noted as written only when the command succeeded and its CDB is a write; for a
    // Win98 request every unit of the key is noted.
    if (outcome.ok && isSectorWrite(outcome.cdb)) {
        if (unit) noteSectorsWritten(*unit);
        for (const auto& u : units) noteSectorsWritten(*u);
    }

    record.cdb = outcome.cdb;
    record.succeeded = outcome.ok;
    record.error = outcome.ok ? 0 : outcome.error;
    log_.add(std::move(record));
    if (bytesReturned != nullptr) *bytesReturned = outcome.bytesReturned;
    // The last error is set only on failure, so success leaves any earlier value in place.
    if (!outcome.ok) setLastError(outcome.error);
    return outcome.ok;
}

}  // namespace machine::sim
