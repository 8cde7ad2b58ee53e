// Files, labels and volume facts on the real machine's drives: a key's FAT volume read and
// written straight through its disk node (the FAT volume code), the root file system's facts
// from the kernel.
#include <fcntl.h>
#include <sys/statvfs.h>

#include <cerrno>

#include "machine/LastError.h"
#include "machine/SystemErrors.h"
#include "machine/fatfs/FatVolume.h"
#include "machine/fatfs/PlatformCalls.h"
#include "machine/linux/DiskStorage.h"
#include "machine/linux/LinuxStorage.h"
#include "machine/linux/MountTable.h"
#include "machine/linux/UnitReady.h"

namespace machine::linuxhost {

namespace {

bool fail(uint32_t error) {
    setLastError(error);
    return false;
}

char rootLetter(const std::string& root) {
    const int drive = driveIndexOf(root);
    if (drive < 0 || root.size() > 3 || (root.size() == 3 && root[2] != '\\')) return 0;
    return static_cast<char>('A' + drive);
}

bool systemVolume(VolumeInformation& out) {
    out = {};
    out.maximumComponentLength = 255;
    out.fileSystemFlags = 0x3;  // case-sensitive, case-preserved names
    for (const Mount& m : currentMounts())
        if (m.mountPoint == "/") out.fileSystemName = m.fileSystem;
    return true;
}

bool systemSpace(DiskSpace& out) {
    struct statvfs s{};
    if (::statvfs("/", &s) != 0) return fail(kErrorGenFailure);
    out.totalBytes = uint64_t{s.f_blocks} * s.f_frsize;
    out.totalFreeBytes = uint64_t{s.f_bfree} * s.f_frsize;
    out.freeBytesAvailable = uint64_t{s.f_bavail} * s.f_frsize;
    return true;
}

}  // namespace

// The FAT volume of a key's drive, mounted from its disk node; null (last error set) when there
// is none to use now, or the key says it is not ready. Writing needs the disk held exclusively
// or no partition of it mounted: nothing is written behind a mounted file system's back.
std::shared_ptr<fat::FatVolume> LinuxStorage::fileSystemAt(char letter, bool forWriting) {
    const auto disk = devices_.diskAt(letter);
    if (!disk) {
        setLastError(letter == DriveLetters::kSystemLetter ? kErrorAccessDenied : kErrorPathNotFound);
        return nullptr;
    }
    // Asked before every use, not only the first: a key is not ready for a while after its
    // format, and one that never comes back would hold each read for minutes.
    if (askUnitReady(disk->sgNode) == UnitReadiness::NotReady) {
        setLastError(kErrorNotReady);
        return nullptr;
    }
    std::lock_guard lock(mutex_);
    const auto hold = holds_.find(letter);
    const bool held = hold != holds_.end() && hold->second.disk == disk->name;
    for (const auto& [handle, file] : files_) {
        if (file.letter == letter && file.locked) {
            setLastError(kErrorAccessDenied);
            return nullptr;
        }
    }
    auto& fs = volumes_[letter];
    if (!fs) {
        std::shared_ptr<int> fd = held ? hold->second.fd : openShared(disk->node, O_RDWR);
        if (!fd) fd = forWriting ? nullptr : openShared(disk->node, O_RDONLY);
        if (!fd) {
            volumes_.erase(letter);
            setLastError(errno == EACCES || errno == EPERM ? kErrorAccessDenied : kErrorNotReady);
            return nullptr;
        }
        fs = std::make_shared<fat::FatVolume>(std::make_shared<DiskStorage>(fd), disk->sectors);
    }
    if (forWriting && !held && isMounted(*disk)) {
        setLastError(kErrorAccessDenied);
        return nullptr;
    }
    if (!fs->isMounted() && !fat::succeeded(fs->mount())) return nullptr;
    return fs;
}

Handle LinuxStorage::openVolumeFile(const std::string& path, uint32_t access, uint32_t share,
                                    uint32_t disposition, uint32_t flags) {
    fat::OpenRequest request;
    if (!fat::openRequestOf(access, share, disposition, flags, request)) return kInvalidHandle;
    const char letter = static_cast<char>('A' + driveIndexOf(path));
    const auto fs = fileSystemAt(letter, request.write || disposition == kCreateAlways);
    if (!fs) return kInvalidHandle;
    fat::FileHandle fatFile = 0;
    if (!fat::succeeded(fs->open(path.substr(2), request, fatFile))) return kInvalidHandle;
    OpenFile file;
    file.kind = OpenFile::Kind::File;
    file.letter = letter;
    file.access = access;
    file.fs = fs;
    file.fatFile = fatFile;
    return add(std::move(file));
}

bool LinuxStorage::fileOf(Handle handle, std::shared_ptr<fat::FatVolume>& fs,
                          fat::FileHandle& file) {
    std::lock_guard lock(mutex_);
    const auto it = files_.find(handle);
    if (it == files_.end() || it->second.kind != OpenFile::Kind::File)
        return fail(kErrorInvalidHandle);
    fs = it->second.fs;
    file = it->second.fatFile;
    return true;
}

bool LinuxStorage::writeFile(Handle handle, const void* data, uint32_t size, uint32_t* written) {
    if (written != nullptr) *written = 0;
    std::shared_ptr<fat::FatVolume> fs;
    fat::FileHandle file = 0;
    if (!fileOf(handle, fs, file)) return false;
    if (!fat::succeeded(fs->write(file, {static_cast<const uint8_t*>(data), size}))) return false;
    if (written != nullptr) *written = size;
    return true;
}

bool LinuxStorage::getFileStatus(Handle handle, FileStatus& out) {
    std::shared_ptr<fat::FatVolume> fs;
    fat::FileHandle file = 0;
    if (!fileOf(handle, fs, file)) return false;
    fat::FileStatus status;
    if (!fat::succeeded(fs->status(file, status))) return false;
    out = {status.creationTime, status.lastAccessTime, status.modificationTime, status.size,
           status.attributes};
    return true;
}

bool LinuxStorage::setFileStatus(const std::string& path, const FileStatus& status) {
    if (driveIndexOf(path) < 0 || path.size() <= 3 || path[2] != '\\') return fail(kErrorPathNotFound);
    const auto fs = fileSystemAt(static_cast<char>('A' + driveIndexOf(path)), true);
    if (!fs) return false;
    fat::FileStatus wanted;
    wanted.creationTime = status.creationTime;
    wanted.lastAccessTime = status.lastAccessTime;
    wanted.modificationTime = status.modificationTime;
    wanted.attributes = status.attributes & fat::changeableAttributes();
    return fat::succeeded(fs->setStatus(path.substr(2), wanted));
}

// The last step of a format: once the label is written the exclusive hold ends, and the
// desktop may mount the finished volume.
bool LinuxStorage::setVolumeLabel(const std::string& root, const std::string& label) {
    const char letter = rootLetter(root);
    if (letter == 0) return fail(kErrorInvalidName);
    const auto fs = fileSystemAt(letter, true);
    const bool ok = fs && fat::succeeded(fs->setLabel(label));
    const uint32_t error = getLastError();
    {
        std::lock_guard lock(mutex_);
        bool lockedNow = false;
        for (const auto& [handle, file] : files_) lockedNow |= file.letter == letter && file.locked;
        if (!lockedNow) releaseHold(letter);
    }
    if (!ok) setLastError(error);
    return ok;
}

bool LinuxStorage::getVolumeInformation(const std::string& root, VolumeInformation& out) {
    const char letter = rootLetter(root);
    if (letter == DriveLetters::kSystemLetter) return systemVolume(out);
    const auto fs = letter == 0 ? nullptr : fileSystemAt(letter, false);
    if (!fs) return false;
    fat::FatLayout layout;
    std::string label;
    if (!fat::succeeded(fs->layout(layout)) || !fat::succeeded(fs->label(label))) return false;
    out = {};
    out.label = label;
    out.serialNumber = layout.serialNumber;
    out.maximumComponentLength = 255;
    out.fileSystemFlags = 0x6;  // case-preserved names, Unicode on disk
    out.fileSystemName = "FAT";
    return true;
}

bool LinuxStorage::getDiskFreeSpaceEx(const std::string& root, DiskSpace& out) {
    const char letter = rootLetter(root);
    if (letter == DriveLetters::kSystemLetter) return systemSpace(out);
    const auto fs = letter == 0 ? nullptr : fileSystemAt(letter, false);
    if (!fs) return false;
    uint64_t total = 0;
    uint64_t free = 0;
    if (!fat::succeeded(fs->totalBytes(total)) || !fat::succeeded(fs->freeBytes(free))) return false;
    out.totalBytes = total;
    out.totalFreeBytes = free;
    out.freeBytesAvailable = free;
    return true;
}

}  // namespace machine::linuxhost
