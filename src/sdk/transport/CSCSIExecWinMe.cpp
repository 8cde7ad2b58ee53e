/*
 * Runs SCSI commands through the current machine's ASPI library. Init loads the library and
 * resolves its two entry points, keeping them only when the support-info call answers; unload
 * drops both pointers and frees the module. Exec turns a packed ASPI handle back into adapter and
 * target, fills an SRB, and waits on a shared event while the library reports the command as
 * pending. The machine, the module and both entry points are read and changed only under lock_, so
 * Uninit waits for any command in progress.
 */
#include "sdk/transport/CSCSIExecWinMe.h"

#include <algorithm>
#include <cstring>

#include "machine/AddressWindow.h"
#include "machine/Aspi.h"
#include "machine/Machine.h"
#include "sdk/support/Log.h"
#include "sdk/support/SyncEvent.h"
#include "sdk/support/SyncLock.h"
#include "sdk/transport/AspiHandle.h"
#include "sdk/transport/ByteFields.h"
#include "sdk/transport/ScsiRequest.h"

namespace sdk {

namespace aspi = machine::aspi;

CSCSIExecWinMe::CSCSIExecWinMe() = default;

CSCSIExecWinMe::~CSCSIExecWinMe() {
    // Unloads under the lock, so destruction waits for a command that is still running.
    CSyncLock lock(lock_);
    unload();
}

void CSCSIExecWinMe::unload() {
    sendCommand_ = nullptr;
    getSupportInfo_ = nullptr;
    // The module is freed through the machine that loaded it, which may no longer be the current
    // one.
    if (module_ != 0 && machine_) machine_->libraries().freeLibrary(module_);
    module_ = 0;
    machine_.reset();
}

bool CSCSIExecWinMe::Init() {
    CSyncLock lock(lock_);
    if (sendCommand_) return true;  // loaded already: loading again would leak a reference
    machine_ = machine::currentShared();
    machine::Libraries& libraries = machine_->libraries();
    module_ = libraries.loadLibrary(aspi::kLibraryName);
    if (module_ != 0) {
        sendCommand_ = libraries.getProcAddress(module_, aspi::kSendCommand);
        getSupportInfo_ = libraries.getProcAddress(module_, aspi::kGetSupportInfo);
    }
    bool answered = false;
    if (sendCommand_ && getSupportInfo_) {
        try {
            // Example: a reply of 0x0102 gives status 1 (bits 8-15) with an adapter count of 2.
            const uint32_t status = getSupportInfo_(nullptr) >> 8 & 0xFF;
            // Both "completed" and "no adapters" count as a working library. Any other status, or
            // an exception, unloads it again.
            answered = status == aspi::kStatusCompleted || status == aspi::kStatusNoAdapters;
        } catch (...) {
            answered = false;
        }
    }
    if (answered) {
        RIDIDO_LOG(kLogError, "CSCSIExecWinMe::init ASAPI Dll loaded\n");
        return true;
    }
    // Also clears a partial load, such as a module whose second entry point was missing.
    unload();
    RIDIDO_LOG(kLogError, "CSCSIExecWinMe::init ERROR loading the ASAPI Dll\n");
    return false;
}

void CSCSIExecWinMe::Uninit() {
    CSyncLock lock(lock_);
    unload();
    RIDIDO_LOG(kLogError, "CSCSIExecWinMe::init ASAPI Dll unloaded\n");
}

bool CSCSIExecWinMe::IsLoaded() {
    CSyncLock lock(lock_);
    return static_cast<bool>(sendCommand_);
}

uint32_t CSCSIExecWinMe::SupportInfo() {
    CSyncLock lock(lock_);
    if (!getSupportInfo_) return 0;
    try {
        return getSupportInfo_(nullptr);
    } catch (...) {
        return 0;
    }
}

// IsLoaded and Init each take the lock separately. Init checks sendCommand_ again under the lock,
// so a second caller that slips past IsLoaded does not load the library twice.
bool CSCSIExecWinMe::Prepare() { return IsLoaded() || Init(); }

uint32_t CSCSIExecWinMe::HostAdapterCount() {
    if (!IsLoaded()) return 0;
    const uint32_t info = SupportInfo();
    // Example: when bits 8-15 equal kStatusCompleted and the low byte is 3, the result is 3.
    return (info >> 8 & 0xFF) == aspi::kStatusCompleted ? (info & 0xFF) : 0;
}

bool CSCSIExecWinMe::Exec(machine::Handle handle, const uint8_t* cdb, uint32_t cdbLength,
                          uint8_t* data, uint32_t dataLength, uint8_t direction, uint8_t) {
    // The lock is held for the whole command, including the wait for completion, so commands run
    // one at a time.
    CSyncLock lock(lock_);
    if (!sendCommand_) return false;
    return execLocked(handle, cdb, cdbLength, data, dataLength, direction);
}

bool CSCSIExecWinMe::execLocked(machine::Handle handle, const uint8_t* cdb, uint32_t cdbLength,
                                uint8_t* data, uint32_t dataLength, uint8_t direction) {
    const auto address = UnpackAspiHandle(handle);
    if (!address) return false;  // not an ASPI address: nothing to send it to
    // The library's thread may still be inside Set when the wait here returns: it shares the
    // event, so the event lives until both are done with it.
    const auto done = std::make_shared<CSyncEvent>(true, false);
    if (done->IsEmpty()) return false;
    auto& window = machine::addressWindow();
    // The callback captures its own reference to done, which keeps the event alive for the
    // library's thread.
    const auto event = window.mapEvent([done] { done->Set(); });
    const auto buffer = window.map(data, dataLength);

    uint8_t srb[aspi::kSrbSize] = {};
    srb[aspi::kSrbCmd] = aspi::kCommandExecute;
    srb[aspi::kSrbHaId] = address->adapter;
    // Any direction other than kDirectionIn is flagged as data out; completion is always signalled
    // through the event.
    srb[aspi::kSrbFlags] = static_cast<uint8_t>(
        (direction == kDirectionIn ? aspi::kFlagDataIn : aspi::kFlagDataOut) | aspi::kFlagEventNotify);
    srb[aspi::kSrbTarget] = address->target;
    // The unit is always 0, because the lun argument is ignored.
    srb[aspi::kSrbLun] = 0;
    PutLe32(srb + aspi::kSrbBufLen, dataLength);
    PutLe32(srb + aspi::kSrbBufPointer, buffer.address());
    srb[aspi::kSrbSenseLen] = 14;
    // The command length is capped at 16, and the length byte matches the number of bytes copied.
    const uint32_t cdbBytes = std::min<uint32_t>(cdbLength, 16);
    srb[aspi::kSrbCdbLen] = static_cast<uint8_t>(cdbBytes);
    PutLe32(srb + aspi::kSrbPostProc, event.address());
    if (cdb != nullptr) std::memcpy(srb + aspi::kSrbCdb, cdb, cdbBytes);

    try {
        // Resetting before sending ensures an earlier signal is not taken as this command's
        // completion.
        done->Reset();
        const uint32_t status = sendCommand_(srb);
        // The library finishes a pending command on its own thread and then sets the event;
        // only after that may the block be read.
        if ((status & 0xFF) == aspi::kStatusPending) done->Wait(os::kInfinite);
        // The outcome comes from the status byte of the SRB, not from the value sendCommand_
        // returned.
        return srb[aspi::kSrbStatus] == aspi::kStatusCompleted;
    } catch (...) {
        RIDIDO_LOG(kLogDebug, "CSCSIExecWinMe::Exec - Exception - SCSI execution failed");
        return false;
    }
}

}  // namespace sdk
