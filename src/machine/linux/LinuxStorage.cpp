// Drives, device files and device I/O control of the real machine.
#include "machine/linux/LinuxStorage.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <scsi/sg.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>

#include "machine/LastError.h"
#include "machine/SystemErrors.h"
#include "machine/fatfs/FatVolume.h"
#include "machine/linux/DiskLock.h"
#include "machine/linux/DrivePaths.h"
#include "machine/linux/MountTable.h"
#include "machine/linux/PassThroughCall.h"

namespace machine::linuxhost {

namespace {

// Sets the thread's last error and returns false, so callers can write "return fail(code)".
bool fail(uint32_t error) {
    setLastError(error);
    return false;
}

// Maps an errno from open to the NT error the SDK expects; unlisted errors become a general
// failure.
uint32_t errorOfOpen(int error) {
    switch (error) {
        case EACCES:
        case EPERM:
        case EROFS: return kErrorAccessDenied;
        case EBUSY: return kErrorSharingViolation;
        case ENOENT:
        case ENXIO:
        case ENODEV: return kErrorDeviceNotConnected;
        case ENOMEDIUM: return kErrorNotReady;
        default: return kErrorGenFailure;
    }
}

// "\\.\E:" -> 'E'; 0 for any other text.
char deviceLetter(const std::string& path) {
    // Only exactly six characters match: "\\.\e:" gives 'E', while "\\.\E:\" (seven) or "E:" give
    // 0.
    if (path.size() != 6 || path.compare(0, 4, "\\\\.\\") != 0 || path[5] != ':') return 0;
    const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(path[4])));
    return c >= 'A' && c <= 'Z' ? c : 0;
}

// Looks only at the opcode, the first byte of the CDB; every other command, reads included, counts
// as not writing.
bool isSectorWrite(const uint8_t* cdb) {
    return cdb[0] == 0x0A || cdb[0] == 0x2A || cdb[0] == 0xAA || cdb[0] == 0x8A;
}

}  // namespace

bool isMounted(const UsbDisk& disk) {
    for (const Mount& m : currentMounts())
        if (onDisk(m, disk)) return true;
    return false;
}

// O_CLOEXEC keeps the descriptor out of child processes; the deleter closes it only when the last
// copy (handle, hold or running pass-through) lets go.
std::shared_ptr<int> openShared(const std::string& path, int flags) {
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
    if (fd < 0) return nullptr;
    return std::shared_ptr<int>(new int(fd), [](int* p) {
        ::close(*p);
        delete p;
    });
}

// Without an injected unmounter, the effective user id picks one: root gets the one for uid 0.
LinuxStorage::LinuxStorage(DeviceTable& devices, std::unique_ptr<Unmounter> unmounter)
    : devices_(devices),
      unmounter_(unmounter ? std::move(unmounter) : unmounterFor(::geteuid() == 0)) {}
LinuxStorage::~LinuxStorage() = default;

uint32_t LinuxStorage::getLogicalDrives() { return devices_.driveMask(); }

uint32_t LinuxStorage::getDriveType(const std::string& root) {
    const int drive = driveIndexOf(root);
    // A longer root such as "E:\x" has no root directory. Only the system letter is fixed, and
    // other letters are removable only while a disk sits there.
    if (drive < 0 || root.size() > 3) return kDriveNoRootDir;
    const char letter = static_cast<char>('A' + drive);
    if (letter == DriveLetters::kSystemLetter) return kDriveFixed;
    return devices_.diskAt(letter) ? kDriveRemovable : kDriveNoRootDir;
}

Handle LinuxStorage::add(OpenFile file) {
    std::lock_guard lock(mutex_);
    // Handles start at 0x100 and grow by 4, and the counter never goes back, so a closed handle's
    // value is not handed out again.
    const Handle handle = nextHandle_;
    nextHandle_ += 4;
    files_.emplace(handle, std::move(file));
    return handle;
}

Handle LinuxStorage::createFile(const std::string& path, uint32_t access, uint32_t share,
                                uint32_t disposition, uint32_t flags) {
    // "\\.\E:" opens the disk, and "E:\dir\f" opens a file on the key's FAT volume. Anything else,
    // including a bare "E:\", is not found.
    if (deviceLetter(path) != 0) return openDevice(path, access);
    if (driveIndexOf(path) >= 0 && path.size() > 3 && path[2] == '\\')
        return openVolumeFile(path, access, share, disposition, flags);
    setLastError(kErrorFileNotFound);
    return kInvalidHandle;
}

Handle LinuxStorage::openDevice(const std::string& path, uint32_t access) {
    const char letter = deviceLetter(path);
    OpenFile file;
    file.letter = letter;
    file.access = access;
    if (letter == DriveLetters::kSystemLetter) {
        // The system's own volume: opened, as an administrator may, but never locked or sent
        // commands here.
        file.kind = OpenFile::Kind::SystemVolume;
        return add(std::move(file));
    }
    const auto disk = devices_.diskAt(letter);
    if (!disk) {
        setLastError(kErrorFileNotFound);
        return kInvalidHandle;
    }
    file.disk = disk->name;
    file.sgNode = disk->sgNode;
    {
        std::lock_guard lock(mutex_);
        // While an exclusive hold on the same disk remains, a new handle shares that descriptor
        // instead of opening the node again.
        const auto hold = holds_.find(letter);
        if (hold != holds_.end() && hold->second.disk == disk->name) file.fd = hold->second.fd;
    }
    if (!file.fd) {
        const bool write = (access & kGenericWrite) != 0;
        file.fd = openShared(disk->node, write ? O_RDWR : O_RDONLY);
        if (!file.fd) {
            setLastError(errorOfOpen(errno));
            return kInvalidHandle;
        }
    }
    return add(std::move(file));
}

bool LinuxStorage::closeHandle(Handle handle) {
    std::lock_guard lock(mutex_);
    const auto it = files_.find(handle);
    if (it == files_.end()) return fail(kErrorInvalidHandle);
    // Ending the lock first lets endLock release the hold. Erasing the entry then drops this
    // handle's shares of the descriptors.
    if (it->second.locked) endLock(it->second);
    if (it->second.kind == OpenFile::Kind::File) it->second.fs->close(it->second.fatFile);
    files_.erase(it);
    return true;
}

// Under the lock.
uint32_t LinuxStorage::lockVolume(OpenFile& file) {
    if (file.kind == OpenFile::Kind::SystemVolume) return kErrorAccessDenied;
    const auto disk = devices_.diskAt(file.letter);
    // A name mismatch means another disk now sits at the letter the handle was opened for.
    if (!disk || disk->name != file.disk) return kErrorDeviceNotConnected;
    const auto held = holds_.find(file.letter);
    if (held != holds_.end() && held->second.disk == file.disk) {
        // Ours from an earlier lock whose label is still to come: taken over.
        held->second.used = false;
    } else {
        // lockDisk unmounts and opens exclusively, leaving its reason in lockProblem_ on failure.
        auto fd = lockDisk(*disk, *unmounter_, lockProblem_);
        if (!fd) return kErrorAccessDenied;
        holds_[file.letter] = Hold{disk->name, fd, false};
    }
    file.locked = true;
    file.fd = holds_[file.letter].fd;
    // The cached FAT volume is dismounted so its view of the disk is not reused while the lock is
    // held.
    if (const auto v = volumes_.find(file.letter); v != volumes_.end()) v->second->dismount();
    return 0;
}

// Under the lock: the lock ends with its handle or its unlock; the exclusive hold stays while a
// format's last step (the label) is still to come.
void LinuxStorage::endLock(OpenFile& file) {
    file.locked = false;
    const auto hold = holds_.find(file.letter);
    // The hold is released only if no commands ran under the lock. After a format, setVolumeLabel
    // releases it instead.
    if (hold != holds_.end() && !hold->second.used) releaseHold(file.letter);
}

// Under the lock. The kernel reads the new partition table where it lets us ask it to.
void LinuxStorage::releaseHold(char letter) {
    const auto hold = holds_.find(letter);
    if (hold == holds_.end()) return;
    ::ioctl(*hold->second.fd, BLKRRPART);
    if (const auto v = volumes_.find(letter); v != volumes_.end()) {
        v->second->dismount();
        volumes_.erase(v);
    }
    // Erasing the hold drops its share of the exclusive descriptor, which closes once no handle
    // still shares it.
    holds_.erase(hold);
}

std::string LinuxStorage::lockProblem() const {
    std::lock_guard lock(mutex_);
    return lockProblem_;
}

void LinuxStorage::forgetDrive(char letter) {
    std::lock_guard lock(mutex_);
    holds_.erase(letter);
    volumes_.erase(letter);
}

bool LinuxStorage::deviceIoControl(Handle handle, uint32_t code, const void* in, uint32_t inSize,
                                   void* out, uint32_t outSize, uint32_t* bytesReturned) {
    uint32_t ignored = 0;
    // bytesReturned is optional; a local stands in so the code below can always write through the
    // pointer.
    if (bytesReturned == nullptr) bytesReturned = &ignored;
    *bytesReturned = 0;
    std::unique_lock lock(mutex_);
    const auto it = files_.find(handle);
    if (it == files_.end()) return fail(kErrorInvalidHandle);
    OpenFile& file = it->second;
    // Access is checked before the handle's kind, so a file handle without the rights gets access
    // denied, not invalid function.
    if (!controlAccessAllowed(code, file.access)) return fail(kErrorAccessDenied);
    if (file.kind == OpenFile::Kind::File) return fail(kErrorInvalidFunction);
    uint32_t error = 0;
    switch (code) {
        case kFsctlLockVolume:
            error = file.locked ? kErrorAccessDenied : lockVolume(file);
            break;
        case kFsctlUnlockVolume:
            if (!file.locked) error = kErrorNotLocked;
            else endLock(file);
            break;
        case kFsctlDismountVolume: {
            if (file.kind == OpenFile::Kind::SystemVolume) {
                error = kErrorAccessDenied;
                break;
            }
            const auto disk = devices_.diskAt(file.letter);
            if (!disk) error = kErrorDeviceNotConnected;
            else if (lockProblem_ = unmountDisk(*disk, *unmounter_); !lockProblem_.empty())
                error = kErrorAccessDenied;
            // The cached FAT volume is dismounted whether or not the unmount worked.
            if (const auto v = volumes_.find(file.letter); v != volumes_.end()) v->second->dismount();
            break;
        }
        case kIoctlScsiPassThrough:
        case kIoctlScsiPassThroughDirect:
            if (file.kind == OpenFile::Kind::SystemVolume) return fail(kErrorInvalidFunction);
            // passThrough sets its own last error and unlocks the mutex, so its result is returned
            // directly.
            return passThrough(lock, file, code, in, inSize, out, outSize, bytesReturned);
        default: error = kErrorInvalidFunction;
    }
    // Gives true when no error was recorded, otherwise false with the last error set.
    return error == 0 || fail(error);
}

// Under the lock, which it lets go while the command runs (a format command takes seconds).
bool LinuxStorage::passThrough(std::unique_lock<std::mutex>& lock, OpenFile& file, uint32_t code, const void* in, uint32_t inSize,
                               void* out, uint32_t outSize, uint32_t* bytesReturned) {
    PassThroughCall call(code, in, inSize, outSize);
    if (call.error() != 0) return fail(call.error());
    // The SCSI generic node is opened on the first pass-through of each handle and kept in the
    // handle.
    if (!file.sg) {
        file.sg = openShared(file.sgNode, O_RDWR);
        if (!file.sg) return fail(errno == ENOENT || errno == ENODEV ? kErrorDeviceNotConnected
                                                                    : kErrorAccessDenied);
    }
    // Copied while the lock is held: the handle may be closed once the lock is let go.
    const std::shared_ptr<int> sg = file.sg;
    const char letter = file.letter;
    const bool write = isSectorWrite(call.request().cmdp);
    // Marking the hold used keeps the exclusive hold past unlock and close, until the label is
    // written.
    if (file.locked) holds_[letter].used = true;
    if (write)
        if (const auto v = volumes_.find(letter); v != volumes_.end()) v->second->dismount();
    lock.unlock();  // file may be closed meanwhile: only the shares are used from here on
    const int rc = ::ioctl(*sg, SG_IO, &call.request());
    // errno is read right after the ioctl, before any other call can change it.
    const int ioctlErrno = rc == 0 ? 0 : errno;
    uint32_t error = 0;
    if (!call.finish(ioctlErrno, out, outSize, bytesReturned, &error)) return fail(error);
    return true;
}

std::vector<KeyMount> LinuxStorage::keyMounts() const {
    std::vector<KeyMount> keys;
    for (const Mount& m : currentMounts())
        if (const auto letter = devices_.letterOfDevice(m.major, m.minor))
            keys.push_back({m.mountPoint, *letter});
    return keys;
}

std::string LinuxStorage::drivePathOf(const std::string& path) const {
    return toDrivePath(path, keyMounts());
}

std::string LinuxStorage::getCurrentDirectory() {
    char buffer[4096];
    // A directory that cannot be read, or one longer than the buffer, gives an empty path.
    if (::getcwd(buffer, sizeof buffer) == nullptr) return {};
    return drivePathOf(buffer);
}

bool LinuxStorage::setCurrentDirectory(const std::string& path) {
    const std::string target = fromDrivePath(path, keyMounts());
    // An empty target means the drive path maps to no Linux path, which is reported as path not
    // found.
    if (target.empty() || ::chdir(target.c_str()) != 0) return fail(kErrorPathNotFound);
    return true;
}

}  // namespace machine::linuxhost
