#pragma once
// Drives, volumes and device files of the real machine, as the NT family presents them:
// - C: is the root file system (a fixed disk); USB disks are removable drives at the letters of
//   the device table; no other disk has a drive.
// - "\\.\E:" opens the key's whole disk; SCSI pass-through goes to SG_IO on the key's SCSI
//   generic node (PassThroughCall.h).
// - Locking a key's volume unmounts each mounted partition of it (as root with the mount
//   system calls, otherwise through the disk service: Unmounter.h) and then opens the disk
//   exclusively (O_EXCL), so that no mount and no other exclusive user can come between
//   (DiskLock.h). A partition kept busy fails the lock. When commands ran under the lock (a
//   format), the exclusive hold outlives the handle until the volume's label is written, the
//   last step of a format, so that no automounter mounts the volume half-made.
// - Files and the label on a key's volume are written through the disk's node with the FAT
//   volume code, never through a mount; volume information and free space are read from the
//   volume's boot sector and FAT.
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "machine/Storage.h"
#include "machine/linux/DeviceTable.h"
#include "machine/linux/DrivePaths.h"
#include "machine/linux/Unmounter.h"

namespace machine::fat {
class FatVolume;
using FileHandle = uint32_t;
}  // namespace machine::fat

namespace machine::linuxhost {

class LinuxStorage : public Storage {
public:
    // Without an unmounter, the one for this process's rights (unmounterFor).
    explicit LinuxStorage(DeviceTable& devices, std::unique_ptr<Unmounter> unmounter = nullptr);
    ~LinuxStorage() override;

    uint32_t getLogicalDrives() override;
    uint32_t getDriveType(const std::string& root) override;
    bool getVolumeInformation(const std::string& root, VolumeInformation& out) override;
    bool getDiskFreeSpaceEx(const std::string& root, DiskSpace& out) override;
    Handle createFile(const std::string& path, uint32_t desiredAccess, uint32_t shareMode,
                      uint32_t creationDisposition, uint32_t flags) override;
    bool closeHandle(Handle handle) override;
    bool deviceIoControl(Handle handle, uint32_t code, const void* in, uint32_t inSize, void* out,
                         uint32_t outSize, uint32_t* bytesReturned) override;
    bool writeFile(Handle handle, const void* data, uint32_t size, uint32_t* written) override;
    bool getFileStatus(Handle handle, FileStatus& out) override;
    bool setFileStatus(const std::string& path, const FileStatus& status) override;
    bool setVolumeLabel(const std::string& root, const std::string& label) override;
    std::string getCurrentDirectory() override;
    bool setCurrentDirectory(const std::string& path) override;
    std::string getWindowsDirectory() override { return "C:\\WINDOWS"; }
    std::string getSystemDirectory() override { return "C:\\WINDOWS\\system32"; }

    // A path of the Linux tree as a drive path (DrivePaths.h), with the keys' mounts now.
    std::string drivePathOf(const std::string& path) const;
    // Why the last volume lock or dismount failed; empty when it went through.
    std::string lockProblem() const;
    // The key's disk went: its holds and file system go too.
    void forgetDrive(char letter);

private:
    struct OpenFile {
        enum class Kind { SystemVolume, KeyVolume, File } kind = Kind::KeyVolume;
        char letter = 0;
        std::string disk;
        std::string sgNode;
        std::shared_ptr<int> fd;  // the disk (key volumes)
        std::shared_ptr<int> sg;  // opened on the first pass-through
        uint32_t access = 0;
        bool locked = false;
        std::shared_ptr<fat::FatVolume> fs;  // files
        fat::FileHandle fatFile = 0;
    };
    struct Hold {
        std::string disk;
        std::shared_ptr<int> fd;  // the exclusive open
        bool used = false;        // commands ran under the lock
    };

    Handle openDevice(const std::string& path, uint32_t access);
    Handle openVolumeFile(const std::string& path, uint32_t access, uint32_t share,
                          uint32_t disposition, uint32_t flags);
    Handle add(OpenFile file);
    uint32_t lockVolume(OpenFile& file);
    void endLock(OpenFile& file);
    bool passThrough(std::unique_lock<std::mutex>& lock, OpenFile& file, uint32_t code, const void* in, uint32_t inSize, void* out,
                     uint32_t outSize, uint32_t* bytesReturned);
    std::shared_ptr<fat::FatVolume> fileSystemAt(char letter, bool forWriting);
    bool fileOf(Handle handle, std::shared_ptr<fat::FatVolume>& fs, fat::FileHandle& file);
    void releaseHold(char letter);
    std::vector<KeyMount> keyMounts() const;

    DeviceTable& devices_;
    std::unique_ptr<Unmounter> unmounter_;
    mutable std::mutex mutex_;
    std::map<Handle, OpenFile> files_;
    std::map<char, Hold> holds_;
    std::map<char, std::shared_ptr<fat::FatVolume>> volumes_;
    Handle nextHandle_ = 0x100;
    std::string lockProblem_;
};

// An open file descriptor, closed when the last share goes; null when the open failed (errno
// set).
std::shared_ptr<int> openShared(const std::string& path, int flags);
// Whether the disk or one of its partitions is mounted now.
bool isMounted(const UsbDisk& disk);

}  // namespace machine::linuxhost
