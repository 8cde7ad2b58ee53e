#pragma once
// Drives, volumes, device files and device I/O control, as the Windows families offer them to a
// program: drive strings and types, volume information and sizes, CreateFile with access and
// share modes, CloseHandle, DeviceIoControl, and the process's current, Windows and system
// directories. Failing calls leave their reason in the calling thread's last error
// (LastError.h, SystemErrors.h).
//
// Request blocks passed to DeviceIoControl have the families' 32-bit layouts: where such a block
// holds an address, it is an address of the machine's address window (AddressWindow.h).
#include <cstdint>
#include <ctime>
#include <string>

#include "machine/Handle.h"

namespace machine {

// Access rights, share modes and creation dispositions of CreateFile.
constexpr uint32_t kGenericRead = 0x80000000;
constexpr uint32_t kGenericWrite = 0x40000000;
constexpr uint32_t kFileShareRead = 0x1;
constexpr uint32_t kFileShareWrite = 0x2;
constexpr uint32_t kCreateAlways = 2;
constexpr uint32_t kOpenExisting = 3;

// File attributes.
constexpr uint8_t kFileAttributeReadOnly = 0x01;
constexpr uint8_t kFileAttributeHidden = 0x02;
constexpr uint8_t kFileAttributeSystem = 0x04;
constexpr uint8_t kFileAttributeDirectory = 0x10;
constexpr uint8_t kFileAttributeArchive = 0x20;

// Drive types of GetDriveType.
constexpr uint32_t kDriveUnknown = 0;
constexpr uint32_t kDriveNoRootDir = 1;
constexpr uint32_t kDriveRemovable = 2;
constexpr uint32_t kDriveFixed = 3;
constexpr uint32_t kDriveRemote = 4;
constexpr uint32_t kDriveCdRom = 5;
constexpr uint32_t kDriveRamDisk = 6;

// Device I/O control codes. The two low bits of bits 14-15 name the access a handle needs.
constexpr uint32_t kFsctlLockVolume = 0x00090018;
constexpr uint32_t kFsctlUnlockVolume = 0x0009001C;
constexpr uint32_t kFsctlDismountVolume = 0x00090020;
constexpr uint32_t kIoctlScsiPassThrough = 0x0004D004;
constexpr uint32_t kIoctlScsiPassThroughDirect = 0x0004D014;
// The Windows 98 USB storage driver's private request (command blocks and its driver query).
constexpr uint32_t kIoctlWin98UsbStorage = 0x00220000;

struct VolumeInformation {
    std::string label;
    uint32_t serialNumber = 0;
    uint32_t maximumComponentLength = 0;
    uint32_t fileSystemFlags = 0;
    std::string fileSystemName;  // "FAT", "FAT32", "CDFS", "NTFS"
};

struct DiskSpace {
    uint64_t freeBytesAvailable = 0;
    uint64_t totalBytes = 0;
    uint64_t totalFreeBytes = 0;
};

// A file's status as the framework's file status reads and sets it. Times are seconds since the
// epoch; a modification time of 0 given to setFileStatus leaves every time stamp as it is.
struct FileStatus {
    std::time_t creationTime = 0;
    std::time_t lastAccessTime = 0;
    std::time_t modificationTime = 0;
    uint64_t size = 0;
    uint8_t attributes = 0;
};

class Storage {
public:
    virtual ~Storage() = default;

    // GetLogicalDrives: bit 0 = A.
    virtual uint32_t getLogicalDrives() = 0;
    // GetLogicalDriveStringsA: the root texts ("C:\") of every drive, each with its zero, and
    // one more zero. Returns the length written without the final zero, or, when length is too
    // small, the length needed (final zero included) with nothing written.
    uint32_t getLogicalDriveStrings(uint32_t length, char* buffer);
    // GetDriveTypeA of a root text ("E:\"); kDriveNoRootDir for a drive that does not exist.
    virtual uint32_t getDriveType(const std::string& root) = 0;
    // GetVolumeInformationA: false when the drive is missing or holds no readable file system.
    virtual bool getVolumeInformation(const std::string& root, VolumeInformation& out) = 0;
    // GetDiskFreeSpaceExA of a root text.
    virtual bool getDiskFreeSpaceEx(const std::string& root, DiskSpace& out) = 0;

    // CreateFileA on a device path ("\\.\E:", a driver's symbolic name) or file; kInvalidHandle
    // on failure. A file on a drive ("E:\QORBIO.COM") opened with kCreateAlways is created, or
    // emptied when it exists.
    virtual Handle createFile(const std::string& path, uint32_t desiredAccess, uint32_t shareMode,
                              uint32_t creationDisposition, uint32_t flags) = 0;
    virtual bool closeHandle(Handle handle) = 0;
    // DeviceIoControl. in and out may be the same block: the input is read before any output is
    // written. bytesReturned may be null.
    virtual bool deviceIoControl(Handle handle, uint32_t code, const void* in, uint32_t inSize,
                                 void* out, uint32_t outSize, uint32_t* bytesReturned) = 0;

    // Files on a drive, through handles of createFile. These have defaults that fail with
    // kErrorInvalidFunction, for machines whose drives hold no file system.
    // WriteFileA at the file's position: false unless every byte was written.
    virtual bool writeFile(Handle handle, const void* data, uint32_t size, uint32_t* written);
    // The status of an open file.
    virtual bool getFileStatus(Handle handle, FileStatus& out);
    // Sets a file's attributes (read-only, hidden, system, archive) and, unless the
    // modification time is 0, its time stamps.
    virtual bool setFileStatus(const std::string& path, const FileStatus& status);
    // SetVolumeLabelA of a root text ("E:\"); the label is UTF-8, an empty one removes it.
    virtual bool setVolumeLabel(const std::string& root, const std::string& label);

    // The process's current directory, process-wide state.
    virtual std::string getCurrentDirectory() = 0;
    virtual bool setCurrentDirectory(const std::string& path) = 0;
    virtual std::string getWindowsDirectory() = 0;
    virtual std::string getSystemDirectory() = 0;
};

// Whether a handle opened with access may make the control request code (bits 14-15 of the
// code: 1 read, 2 write).
bool controlAccessAllowed(uint32_t code, uint32_t access);

// The root text of drive index i (0 = A): "A:\".
std::string driveRoot(unsigned index);
// The drive index of a root text or path that starts with a letter and a colon; -1 otherwise.
int driveIndexOf(const std::string& path);

}  // namespace machine
