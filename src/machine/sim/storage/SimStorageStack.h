#pragma once
// The storage side of a simulated PC, as its Windows family presents it: the PC's own disk at
// C:, the volumes of attached keys at their drive letters (removable disk or CD-ROM), device
// files opened with access and share modes, volume locks, and device I/O control parsed byte
// by byte as the family's storage stack parses it (pass-through and volume control on the NT
// family, the USB storage driver's request on Windows 98 and 98 SE). Windows Me reaches its keys
// through the ASPI library (SimAspiLibrary) at the addresses given here.
//
// Attaching and detaching a key are immediate and send no notifications: the plug-in sequence
// with its notifications and timing is built on top of them.
//
// Files and labels on a key's removable volume go to its FAT12/FAT16 file system (fatfs/), as
// the platform's file system driver serves them: mounted on first use, refused while another
// handle holds the volume's lock or the key is write protected, dismounted by a dismount request
// or a write to the key's sectors through a device path, and mounted again on the next use.
//
//   auto pc = SimMachine::install(Family::WinXP);
//   auto key = std::make_shared<SimKey>();
//   const AttachedKeyId id = pc->storageStack().attachKey(KeyAttachment::removable('E', key));
//
// Safe to use from several threads; commands run outside the stack's lock, serialised by the key.
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "machine/Registry.h"
#include "machine/Storage.h"
#include "machine/sim/Family.h"
#include "machine/sim/storage/KeyAttachment.h"
#include "machine/sim/storage/RequestLog.h"
#include "machine/sim/storage/StorageDescription.h"

namespace machine::fat {
class FatVolume;
struct OpenRequest;
using FileHandle = uint32_t;
}  // namespace machine::fat

namespace machine::sim {

class SimAspiLibrary;
class SimFileVersions;
struct MountedVolume;

// Where ASPI finds a unit: host adapter and target (the logical unit is always 0).
struct AspiAddress {
    uint8_t adapter = 0;
    uint8_t target = 0;
    bool operator==(const AspiAddress&) const = default;
};

class SimStorageStack : public Storage {
public:
    SimStorageStack(Family family, Registry& registry, StorageDescription description);
    ~SimStorageStack() override;
    SimStorageStack(const SimStorageStack&) = delete;
    SimStorageStack& operator=(const SimStorageStack&) = delete;

    // Puts the key's volumes at their drive letters. 0 when a letter is not A-Z, is taken (C:
    // is the PC's own disk) or a volume has no unit; nothing changes then.
    AttachedKeyId attachKey(KeyAttachment attachment);
    // Frees the key's drive letters; handles still open on its volumes fail from now on.
    bool detachKey(AttachedKeyId id);
    std::vector<AttachedKeyId> attachedKeys() const;
    // The key's drive letters, in logical-unit order; empty when it is not attached.
    std::vector<char> driveLettersOf(AttachedKeyId id) const;

    // The device path the family gives volume index of an attached key: "\\.\E:" on the NT
    // family, "\\.\" and the driver's symbolic name on Windows 98 and 98 SE, the ASPI address as
    // "HH:TT" on Windows Me; empty when there is none.
    std::string devicePathOf(AttachedKeyId id, size_t volume = 0) const;
    // The driver's symbolic name of the key on Windows 98 and 98 SE ("UFDSTOR0").
    std::string symbolicNameOf(AttachedKeyId id) const;
    std::optional<AspiAddress> aspiAddressOf(AttachedKeyId id, size_t volume = 0) const;

    // Another program opens a volume and holds it open until released: 0 when the open is
    // refused (no such volume, a lock, a share conflict).
    uint32_t holdVolumeOpen(char letter, uint32_t access = kGenericRead,
                            uint32_t shareMode = kFileShareRead | kFileShareWrite);
    void releaseVolumeHold(uint32_t hold);
    // FSCTL_DISMOUNT_VOLUME on this volume fails while set.
    void failDismount(char letter, bool fail = true);
    // setFileStatus on this volume's files fails (access denied) while set.
    void failStatusChanges(char letter, bool fail = true);
    // Whether a handle of this process holds the volume's lock.
    bool isLocked(char letter) const;

    // Puts the files the storage side installs (the Windows 98 USB storage driver) among the
    // PC's files.
    void installFiles(SimFileVersions& files);

    RequestLog& requestLog() { return log_; }
    size_t openHandleCount() const;
    SimAspiLibrary& aspi() { return *aspi_; }

    // Storage
    uint32_t getLogicalDrives() override;
    uint32_t getDriveType(const std::string& root) override;
    bool getVolumeInformation(const std::string& root, VolumeInformation& out) override;
    bool getDiskFreeSpaceEx(const std::string& root, DiskSpace& out) override;
    Handle createFile(const std::string& path, uint32_t desiredAccess, uint32_t shareMode,
                      uint32_t creationDisposition, uint32_t flags) override;
    bool closeHandle(Handle handle) override;
    bool writeFile(Handle handle, const void* data, uint32_t size, uint32_t* written) override;
    bool getFileStatus(Handle handle, FileStatus& out) override;
    bool setFileStatus(const std::string& path, const FileStatus& status) override;
    bool setVolumeLabel(const std::string& root, const std::string& label) override;
    bool deviceIoControl(Handle handle, uint32_t code, const void* in, uint32_t inSize, void* out,
                         uint32_t outSize, uint32_t* bytesReturned) override;
    std::string getCurrentDirectory() override;
    bool setCurrentDirectory(const std::string& path) override;
    std::string getWindowsDirectory() override;
    std::string getSystemDirectory() override;

    // The privileged device-open service's open: as createFile, without the user's rights.
    Handle createFilePrivileged(const std::string& path, uint32_t desiredAccess,
                                uint32_t shareMode);

    // A command wrote to the unit's sectors behind its file systems' back (a format through a
    // device path): they read their volumes anew on their next use.
    void noteSectorsWritten(const SimKey& unit);

    // For the ASPI library: host adapters present (one per attached key, in attach order) and
    // the unit at an address (null when there is none).
    unsigned aspiAdapterCount() const;
    std::shared_ptr<SimKey> aspiUnit(uint8_t adapter, uint8_t target) const;
    // The attached key at a host adapter (0 when there is none).
    AttachedKeyId aspiKey(uint8_t adapter) const;

private:
    struct Volume;
    struct AttachedKey;
    struct OpenFile;
    struct Hold;
    struct Target;

    bool isNt() const;
    bool isWin98() const;
    Handle open(const std::string& path, uint32_t access, uint32_t share, bool privileged);
    bool findTarget(const std::string& path, Target& out) const;
    bool shareConflict(char letter, uint32_t access, uint32_t share) const;
    bool volumeInUse(char letter, Handle except) const;
    const Volume* liveVolume(const OpenFile& file) const;
    bool mountedVolume(const std::string& root, MountedVolume& out);
    Handle openVolumeFile(const std::string& path, uint32_t access, uint32_t share,
                          uint32_t disposition, uint32_t flags);
    Handle openOnVolume(const std::string& path, char letter, uint32_t access, uint32_t share,
                        const fat::OpenRequest& request, bool writing);
    bool changeFileStatus(const std::string& path, char letter, const FileStatus& status);
    IoRequestRecord fileRecord(IoRequestRecord::Kind kind, const std::string& path,
                               char letter) const;
    void logFileRequest(IoRequestRecord record, bool succeeded);
    std::shared_ptr<fat::FatVolume> fileSystemAt(char letter, bool forWriting);
    bool statusChangesFail(char letter) const;
    bool fileOf(Handle handle, std::shared_ptr<fat::FatVolume>& fs, fat::FileHandle& file);
    uint32_t volumeControl(Handle handle, OpenFile& file, uint32_t code);
    void registerWin98(const AttachedKey& key);
    std::optional<AspiAddress> aspiAddressLocked(AttachedKeyId id, size_t volume) const;

    const Family family_;
    Registry& registry_;
    const StorageDescription description_;
    mutable std::mutex mutex_;
    std::map<char, Volume> volumes_;
    std::map<AttachedKeyId, AttachedKey> keys_;
    std::map<Handle, OpenFile> files_;
    std::map<uint32_t, Hold> holds_;
    std::string currentDirectory_;
    AttachedKeyId nextKey_ = 1;
    Handle nextHandle_ = 0x100;
    uint32_t nextHold_ = 1;
    unsigned nextSymbolicName_ = 0;
    RequestLog log_;
    std::unique_ptr<SimAspiLibrary> aspi_;
};

}  // namespace machine::sim
