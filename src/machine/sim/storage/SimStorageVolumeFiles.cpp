// Files and labels on keys' removable volumes, served by each volume's FAT file system.
#include <cstring>

#include "machine/LastError.h"
#include "machine/SystemErrors.h"
#include "machine/fatfs/PlatformCalls.h"
#include "machine/sim/storage/SimStorageStack.h"
#include "machine/sim/storage/SimStorageTypes.h"

namespace machine::sim {

namespace {

// Turns a FAT result into the system error code the platform would report; done below tells
// success from failure the same way.
uint32_t errorOf(fat::FatResult result) { return fat::systemErrorOf(result); }

bool done(fat::FatResult result) { return fat::succeeded(result); }

// Sets the last error and yields false, so a failing step can return fail(code) in one line.
bool fail(uint32_t error) {
    setLastError(error);
    return false;
}

// "E:\QORBIO.COM": a path below a drive's root.
bool isDrivePath(const std::string& path) {
    // Index 2 must be the backslash and at least one character must follow it, so a bare "E:\" and
    // "E:NAME" are refused; callers later cut the first two characters, leaving the path from the
    // backslash on.
    return driveIndexOf(path) >= 0 && path.size() > 3 && path[2] == '\\';
}

}  // namespace

// The mounted file system of a key's removable volume; null (last error set) when there is none
// to use now: no such volume, locked by a handle, key gone or not ready, write protected when
// writing, or no FAT12/FAT16 volume on it.
std::shared_ptr<fat::FatVolume> SimStorageStack::fileSystemAt(char letter, bool forWriting) {
    // The look-up, the checks and a first mount all happen under the stack's lock, so they see a
    // single state of volumes_.
    std::lock_guard lock(mutex_);
    const auto v = volumes_.find(letter);
    // A letter with no volume, or a volume with no file system object: the system drive answers
    // access denied, any other letter path not found.
    if (v == volumes_.end() || !v->second.fs) {
        setLastError(letter == kSystemDrive ? kErrorAccessDenied : kErrorPathNotFound);
        return nullptr;
    }
    const Volume& volume = v->second;
    uint32_t error = 0;
    // The checks go in this order, so a locked volume reports access denied even when its key is
    // gone, and write protection is reported only for a present, ready unit and only when writing.
    if (volume.lockedBy != kInvalidHandle) error = kErrorAccessDenied;
    else if (volume.unit->isGone()) error = kErrorDeviceNotConnected;
    else if (!volume.unit->isReady()) error = kErrorNotReady;
    else if (forWriting && volume.unit->settings().writeProtected) error = kErrorWriteProtect;
    // Mounting is tried only after every check passed; a failed mount's FAT result, mapped to a
    // system error, becomes the last error.
    if (error == 0 && !volume.fs->isMounted()) error = errorOf(volume.fs->mount());
    if (error != 0) {
        setLastError(error);
        return nullptr;
    }
    return volume.fs;
}

Handle SimStorageStack::openVolumeFile(const std::string& path, uint32_t access, uint32_t share,
                                       uint32_t disposition, uint32_t flags) {
    fat::OpenRequest request;
    // An access, share, disposition and flags combination the FAT side cannot express gives no
    // handle and no log line.
    if (!fat::openRequestOf(access, share, disposition, flags, request)) return kInvalidHandle;
    const char letter = upperLetter(path[0]);
    // Create-always counts as writing even without write access, since it truncates the file; this
    // makes fileSystemAt refuse a write-protected key.
    const bool writing = request.write || disposition == kCreateAlways;
    // The record is taken before the open, so its key is the one at the letter when the request
    // began.
    IoRequestRecord record = fileRecord(IoRequestRecord::Kind::FileOpen, path, letter);
    const Handle handle = openOnVolume(path, letter, access, share, request, writing);
    record.handle = handle;
    // Only an open that may change the volume is a request worth a line.
    if (writing) logFileRequest(std::move(record), handle != kInvalidHandle);
    return handle;
}

Handle SimStorageStack::openOnVolume(const std::string& path, char letter, uint32_t access,
                                     uint32_t share, const fat::OpenRequest& request,
                                     bool writing) {
    // fileSystemAt takes and drops the lock itself; the FAT open below runs without it.
    const auto fs = fileSystemAt(letter, writing);
    if (!fs) return kInvalidHandle;
    fat::FileHandle file = 0;
    // The FAT volume sees the path without its drive prefix: "E:\QORBIO.COM" becomes
    // "\QORBIO.COM".
    if (!done(fs->open(path.substr(2), request, file))) return kInvalidHandle;
    std::lock_guard lock(mutex_);
    const auto v = volumes_.find(letter);
    // If the letter now names another volume or none, the FAT file is closed so it does not stay
    // open on the old file system.
    if (v == volumes_.end() || v->second.fs != fs) {  // the key went while the file opened
        fs->close(file);
        setLastError(kErrorDeviceNotConnected);
        return kInvalidHandle;
    }
    // Handles step by 4 from the shared counter: 0x100, 0x104, 0x108 and so on.
    const Handle handle = nextHandle_;
    nextHandle_ += 4;
    OpenFile open;
    open.kind = OpenFile::Kind::File;
    open.path = path;
    open.letter = letter;
    open.key = v->second.key;
    open.access = access;
    open.share = share;
    open.fs = fs;
    open.fatFile = file;
    files_[handle] = std::move(open);
    return handle;
}

// A file-system request's line, with the key whose volume is at letter now.
IoRequestRecord SimStorageStack::fileRecord(IoRequestRecord::Kind kind, const std::string& path,
                                            char letter) const {
    IoRequestRecord record;
    record.kind = kind;
    record.path = path;
    std::lock_guard lock(mutex_);
    const auto v = volumes_.find(letter);
    // A letter with no volume leaves the record's key at its default.
    if (v != volumes_.end()) record.key = v->second.key;
    return record;
}

// Logs the request with its outcome; the call's last error is left as the call set it.
void SimStorageStack::logFileRequest(IoRequestRecord record, bool succeeded) {
    // The error is read before the log's add and set again after it, so whatever the add does to
    // the last error does not reach the caller.
    const uint32_t error = succeeded ? 0 : getLastError();
    record.succeeded = succeeded;
    record.error = error;
    log_.add(std::move(record));
    if (!succeeded) setLastError(error);
}

bool SimStorageStack::fileOf(Handle handle, std::shared_ptr<fat::FatVolume>& fs,
                             fat::FileHandle& file) {
    // Only handles opened as files pass; a volume or device handle counts as invalid here, and a
    // file whose key was detached answers device not connected.
    std::lock_guard lock(mutex_);
    const auto it = files_.find(handle);
    if (it == files_.end() || it->second.kind != OpenFile::Kind::File)
        return fail(kErrorInvalidHandle);
    if (liveVolume(it->second) == nullptr) return fail(kErrorDeviceNotConnected);
    fs = it->second.fs;
    file = it->second.fatFile;
    return true;
}

bool SimStorageStack::writeFile(Handle handle, const void* data, uint32_t size,
                                uint32_t* written) {
    if (written != nullptr) *written = 0;
    IoRequestRecord record;
    record.kind = IoRequestRecord::Kind::FileWrite;
    record.handle = handle;
    record.inSize = size;
    {
        // Path and key are read in their own locked block because fileOf takes the same
        // non-recursive mutex; an unknown handle still gets a log line, with an empty path.
        std::lock_guard lock(mutex_);
        const auto it = files_.find(handle);
        if (it != files_.end()) {
            record.path = it->second.path;
            record.key = it->second.key;
        }
    }
    std::shared_ptr<fat::FatVolume> fs;
    fat::FileHandle file = 0;
    const auto* bytes = static_cast<const uint8_t*>(data);
    // The write runs outside the lock; written reports the whole size only on success, never a
    // part.
    const bool ok = fileOf(handle, fs, file) && done(fs->write(file, {bytes, size}));
    if (ok && written != nullptr) *written = size;
    logFileRequest(std::move(record), ok);
    return ok;
}

// Not logged, unlike writes and status changes; it goes through fileOf, so a detached key's file
// answers device not connected.
bool SimStorageStack::getFileStatus(Handle handle, FileStatus& out) {
    std::shared_ptr<fat::FatVolume> fs;
    fat::FileHandle file = 0;
    if (!fileOf(handle, fs, file)) return false;
    fat::FileStatus status;
    if (!done(fs->status(file, status))) return false;
    out = {status.creationTime, status.lastAccessTime, status.modificationTime, status.size,
           status.attributes};
    return true;
}

bool SimStorageStack::setFileStatus(const std::string& path, const FileStatus& status) {
    // A bare root such as "E:\" is refused here, before anything is logged.
    if (!isDrivePath(path)) return fail(kErrorPathNotFound);
    const char letter = upperLetter(path[0]);
    IoRequestRecord record = fileRecord(IoRequestRecord::Kind::FileStatus, path, letter);
    const bool ok = changeFileStatus(path, letter, status);
    logFileRequest(std::move(record), ok);
    return ok;
}

bool SimStorageStack::changeFileStatus(const std::string& path, char letter,
                                       const FileStatus& status) {
    // The forced failure is checked first, so it refuses even on a volume that is locked, not
    // ready or write protected.
    if (statusChangesFail(letter)) return fail(kErrorAccessDenied);
    const auto fs = fileSystemAt(letter, true);
    if (!fs) return false;
    fat::FileStatus wanted;
    wanted.creationTime = status.creationTime;
    wanted.lastAccessTime = status.lastAccessTime;
    wanted.modificationTime = status.modificationTime;
    // Size is not passed on, and attributes outside the FAT side's changeable set are dropped
    // rather than refused.
    wanted.attributes = status.attributes & fat::changeableAttributes();
    return done(fs->setStatus(path.substr(2), wanted));
}

bool SimStorageStack::statusChangesFail(char letter) const {
    std::lock_guard lock(mutex_);
    const auto v = volumes_.find(letter);
    return v != volumes_.end() && v->second.statusChangesFail;
}

bool SimStorageStack::setVolumeLabel(const std::string& root, const std::string& label) {
    // Only "E:" or "E:\" forms give a letter; the label's bytes go into the record's input.
    const char letter = rootLetter(root);
    if (letter == 0) return fail(kErrorInvalidName);
    IoRequestRecord record = fileRecord(IoRequestRecord::Kind::VolumeLabel, root, letter);
    record.input.assign(label.begin(), label.end());
    const auto fs = fileSystemAt(letter, true);
    // A missing file system still produces a logged failure carrying the error fileSystemAt set.
    const bool ok = fs && done(fs->setLabel(label));
    logFileRequest(std::move(record), ok);
    return ok;
}

void SimStorageStack::noteSectorsWritten(const SimKey& unit) {
    // Every volume served by this unit is dismounted, one per logical unit; the next fileSystemAt
    // call mounts each again and reads the new sectors.
    std::lock_guard lock(mutex_);
    for (auto& [letter, volume] : volumes_)
        if (volume.unit.get() == &unit && volume.fs) volume.fs->dismount();
}

}  // namespace machine::sim
