// Opening and closing device files, volume information and sizes, directories.
#include <algorithm>

#include "machine/LastError.h"
#include "machine/SystemErrors.h"
#include "machine/sim/storage/MountedVolume.h"
#include "machine/sim/storage/SimStorageStack.h"
#include "machine/sim/storage/SimStorageTypes.h"

namespace machine::sim {

namespace {

// Case-insensitive comparison through upperLetter, used to match symbolic device names.
bool sameText(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return upperLetter(x) == upperLetter(y);
           });
}

bool fail(uint32_t error) {
    setLastError(error);
    return false;
}

// Whether an open with access and share can stand beside one with otherAccess and otherShare.
bool compatible(uint32_t access, uint32_t share, uint32_t otherAccess, uint32_t otherShare) {
    // A side wanting read is denied unless the other shares read, and likewise for write, checked
    // in both directions. For example, read access with share read beside an open with read and
    // write access and share read conflicts: the other wants write, which this open does not
    // share.
    const auto denies = [](uint32_t wants, uint32_t allowed) {
        return ((wants & kGenericRead) && !(allowed & kFileShareRead)) ||
               ((wants & kGenericWrite) && !(allowed & kFileShareWrite));
    };
    return !denies(access, otherShare) && !denies(otherAccess, share);
}

// The four-character device namespace prefix; findTarget strips exactly these four characters.
constexpr const char* kDevicePrefix = "\\\\.\\";

// Fixed figures reported for the system drive; mountedVolume replaces the file system name with
// NTFS on the NT family.
const MountedVolume kSystemVolume{{"", 0x2A1C0E55, 255, 0x6, "FAT32"},
                                  {4ull << 30, 8ull << 30, 4ull << 30}};

}  // namespace

bool SimStorageStack::findTarget(const std::string& path, Target& out) const {
    if (path.compare(0, 4, kDevicePrefix) != 0) return false;
    const std::string name = path.substr(4);
    if (name.size() == 2 && name[1] == ':') {
        const char letter = upperLetter(name[0]);
        if (letter == kSystemDrive) {
            out = {OpenFile::Kind::SystemVolume, letter, 0};
            return true;
        }
        const auto v = volumes_.find(letter);
        if (v == volumes_.end()) return false;
        out = {OpenFile::Kind::KeyVolume, letter, v->second.key};
        return true;
    }
    if (!isWin98()) return false;
    for (const auto& [id, key] : keys_) {
        if (sameText(key.symbolicName, name)) {
            out = {OpenFile::Kind::KeyDevice, 0, id};
            return true;
        }
    }
    return false;
}

bool SimStorageStack::shareConflict(char letter, uint32_t access, uint32_t share) const {
    // The system drive is treated as open with read and write access, so an open there conflicts
    // unless it shares both read and write.
    if (letter == kSystemDrive)  // the system has its disk open for reading and writing
        return !compatible(access, share, kGenericRead | kGenericWrite,
                           kFileShareRead | kFileShareWrite);
    // Only key-volume handles take part in share checks; key-device and file handles do not.
    for (const auto& [handle, file] : files_) {
        if (file.kind == OpenFile::Kind::KeyVolume && file.letter == letter &&
            !compatible(access, share, file.access, file.share))
            return true;
    }
    // Holds made by holdVolumeOpen count as further open handles on the letter.
    for (const auto& [id, hold] : holds_) {
        if (hold.letter == letter && !compatible(access, share, hold.access, hold.share))
            return true;
    }
    return false;
}

// Whether anything besides handle keeps the volume open: other handles, other programs, or the
// process's current directory (a process holds the volume of its current directory open).
bool SimStorageStack::volumeInUse(char letter, Handle except) const {
    // The system drive is always in use, so it can never be locked.
    if (letter == kSystemDrive) return true;
    // The current directory pins its drive: with E:\DATA current, E: counts as in use.
    if (driveIndexOf(currentDirectory_) == letter - 'A') return true;
    for (const auto& [handle, file] : files_) {
        const bool onVolume =
            file.kind == OpenFile::Kind::KeyVolume || file.kind == OpenFile::Kind::File;
        if (handle != except && onVolume && file.letter == letter) return true;
    }
    return std::any_of(holds_.begin(), holds_.end(),
                       [&](const auto& h) { return h.second.letter == letter; });
}

Handle SimStorageStack::createFile(const std::string& path, uint32_t desiredAccess,
                                   uint32_t shareMode, uint32_t creationDisposition,
                                   uint32_t flags) {
    // A path such as E:\DIR\FILE opens a file on a volume; anything else is a device path that may
    // only be opened existing.
    if (driveIndexOf(path) >= 0 && path.size() > 3 && path[2] == '\\')
        return openVolumeFile(path, desiredAccess, shareMode, creationDisposition, flags);
    if (creationDisposition != kOpenExisting) {
        setLastError(kErrorInvalidParameter);
        return kInvalidHandle;
    }
    // Ordinary opens go through the unprivileged path, where the NT raw-volume rule applies.
    return open(path, desiredAccess, shareMode, false);
}

Handle SimStorageStack::createFilePrivileged(const std::string& path, uint32_t desiredAccess,
                                             uint32_t shareMode) {
    return open(path, desiredAccess, shareMode, true);
}

Handle SimStorageStack::open(const std::string& path, uint32_t access, uint32_t share,
                             bool privileged) {
    std::lock_guard lock(mutex_);
    Target target;
    if (!findTarget(path, target)) {
        setLastError(kErrorFileNotFound);
        return kInvalidHandle;
    }
    // The system drive counts as a volume here as well as attached key volumes.
    const bool volume = target.kind != OpenFile::Kind::KeyDevice;
    const bool wantsData = (access & (kGenericRead | kGenericWrite)) != 0;
    // On the NT family, read or write access to a raw volume is denied unless the open is
    // privileged or the description allows it; an open with neither right still passes.
    if (volume && wantsData && isNt() && !privileged && !description_.rawVolumeOpenAllowed) {
        setLastError(kErrorAccessDenied);
        return kInvalidHandle;
    }
    if (target.kind == OpenFile::Kind::KeyVolume) {
        // While a volume is locked, every new open of it is refused.
        if (volumes_.at(target.letter).lockedBy != kInvalidHandle) {
            setLastError(kErrorAccessDenied);
            return kInvalidHandle;
        }
    }
    if (volume && shareConflict(target.letter, access, share)) {
        setLastError(kErrorSharingViolation);
        return kInvalidHandle;
    }
    // Handles step by 4 from nextHandle_ and are never reused after a close.
    const Handle handle = nextHandle_;
    nextHandle_ += 4;
    // A new entry starts with no file system and no FAT file.
    files_[handle] = OpenFile{target.kind, path, target.letter, target.key, access, share, {}, 0};
    return handle;
}

bool SimStorageStack::closeHandle(Handle handle) {
    // The file system and FAT file are taken out under the lock and closed after it is released.
    std::shared_ptr<fat::FatVolume> fs;
    fat::FileHandle file = 0;
    {
        std::lock_guard lock(mutex_);
        const auto it = files_.find(handle);
        if (it == files_.end()) return fail(kErrorInvalidHandle);
        // Closing the handle that holds a lock releases it.
        for (auto& [letter, volume] : volumes_)
            if (volume.lockedBy == handle) volume.lockedBy = kInvalidHandle;
        fs = std::move(it->second.fs);
        file = it->second.fatFile;
        files_.erase(it);
    }
    if (fs) fs->close(file);
    return true;
}

bool SimStorageStack::getDiskFreeSpaceEx(const std::string& root, DiskSpace& out) {
    MountedVolume mounted;
    if (!mountedVolume(root, mounted)) return false;
    out = mounted.space;
    return true;
}

bool SimStorageStack::getVolumeInformation(const std::string& root, VolumeInformation& out) {
    MountedVolume mounted;
    if (!mountedVolume(root, mounted)) return false;
    out = mounted.information;
    return true;
}

// What the file system of the drive at root reports, read now from the unit's medium.
bool SimStorageStack::mountedVolume(const std::string& root, MountedVolume& out) {
    // The medium is read afresh on every call, so the answer follows the unit's current contents;
    // the system drive answers from fixed figures.
    const char letter = rootLetter(root);
    if (letter == kSystemDrive) {
        out = kSystemVolume;
        if (isNt()) out.information.fileSystemName = "NTFS";
        return true;
    }
    std::shared_ptr<SimKey> unit;
    VolumeKind kind;
    {
        std::lock_guard lock(mutex_);
        const auto v = volumes_.find(letter);
        if (v == volumes_.end()) return fail(kErrorPathNotFound);
        // A locked volume cannot be queried; the call fails with access denied.
        if (v->second.lockedBy != kInvalidHandle) return fail(kErrorAccessDenied);
        unit = v->second.unit;
        kind = v->second.kind;
    }
    const auto storage = unit->storage();
    const uint64_t sectors = unit->settings().sectorCount;
    // A unit that is gone, not ready, without storage or with zero sectors fails with not ready
    // before any mount is tried.
    if (unit->isGone() || !unit->isReady() || !storage || sectors == 0) return fail(kErrorNotReady);
    // CD-ROM volumes are read as CD file systems and all others as FAT; a medium neither
    // recognises gives unrecognized volume.
    auto mounted = kind == VolumeKind::CdRom ? mountCdVolume(*storage, sectors)
                                             : mountFatVolume(*storage, sectors);
    if (!mounted) return fail(kErrorUnrecognizedVolume);
    out = *mounted;
    return true;
}

std::string SimStorageStack::getCurrentDirectory() {
    std::lock_guard lock(mutex_);
    return currentDirectory_;
}

bool SimStorageStack::setCurrentDirectory(const std::string& path) {
    std::lock_guard lock(mutex_);
    const int index = driveIndexOf(path);
    if (index < 0 || path.size() < 3 || path[2] != '\\') return fail(kErrorPathNotFound);
    const char letter = static_cast<char>('A' + index);
    if (letter != kSystemDrive) {
        const auto v = volumes_.find(letter);
        if (v == volumes_.end()) return fail(kErrorPathNotFound);
        if (v->second.lockedBy != kInvalidHandle) return fail(kErrorAccessDenied);
    }
    // The drive letter is stored uppercased, so e:\data is kept as E:\data.
    currentDirectory_ = path;
    currentDirectory_[0] = letter;
    return true;
}

std::string SimStorageStack::getWindowsDirectory() {
    // NT versions up to 4 and version 5.0 answer C:\WINNT; every other version, NT or not, answers
    // C:\WINDOWS.
    const uint32_t platform = familyInfo(family_).version.platformId;
    const bool winnt = platform == kPlatformNT && familyInfo(family_).version.major <= 4;
    const bool win2000 = platform == kPlatformNT && familyInfo(family_).version.major == 5 &&
                         familyInfo(family_).version.minor == 0;
    return winnt || win2000 ? "C:\\WINNT" : "C:\\WINDOWS";
}

std::string SimStorageStack::getSystemDirectory() {
    // The NT family appends system32 and the others SYSTEM, giving for example C:\WINDOWS\SYSTEM.
    return getWindowsDirectory() + (isNt() ? "\\system32" : "\\SYSTEM");
}

}  // namespace machine::sim
