#pragma once
// The simulated PC's file system on a key: the file and label operations that the platform
// offers on a mounted FAT12/FAT16 volume, worked directly on the key's storage, so that other
// tools (fsck.fat, mtools) read the result from the key's image.
//
// Mounting reads the first partition entry of the master boot record (or takes sector 0 as the
// boot sector of a key without partition table) and keeps the FAT in memory. A format rewrites
// the layout behind the volume's back, so the storage stack dismounts before and mounts again
// after: a dismount invalidates every open file, and nothing is mounted again by itself.
//
// Files: 8.3 names; created only in the root directory, read and written also in folders.
// Every change is written through at once (data, then both FATs, then the directory entry), so
// the volume on the key is consistent after each call. Writes are all or nothing: a write
// that does not fit leaves file and volume untouched.
//
// A file left open across a dismount answers NotMounted, also after the next mount; closing it
// succeeds. One lock per volume serialises all operations.
#include <cstdint>
#include <ctime>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "machine/fatfs/DirEntry.h"
#include "machine/fatfs/FatLayout.h"
#include "machine/fatfs/FatResult.h"
#include "machine/fatfs/FatTable.h"
#include "machine/fatfs/ShortName.h"
#include "machine/fatfs/VolumeSectors.h"

namespace machine::fat {

// A file's status, as the platform reports and sets it. Times are seconds since the epoch;
// the entry keeps them in local time (creation and modification to 2 seconds, access by day).
struct FileStatus {
    std::time_t creationTime = 0;
    std::time_t lastAccessTime = 0;
    std::time_t modificationTime = 0;
    uint32_t size = 0;
    uint8_t attributes = 0;  // attr::kReadOnly, kHidden, kSystem, kDirectory, kArchive
};

enum class Disposition {
    OpenExisting,  // FileNotFound when absent
    CreateAlways,  // a new file, or the existing one emptied (its clusters freed)
};

struct OpenRequest {
    Disposition disposition = Disposition::OpenExisting;
    bool read = true;
    bool write = false;
    bool shareRead = false;  // other opens may read while this one is open
    bool shareWrite = false;
    // For CreateAlways: read-only, hidden, system. Archive is always added, as the platform
    // marks every new or rewritten file for backup. Replacing a hidden or system file takes
    // those attributes here, else AccessDenied; a read-only file is never replaced.
    uint8_t attributes = 0;
};

using FileHandle = uint32_t;

class FatVolume {
public:
    // A volume on a storage of storageSectors sectors; not mounted yet.
    FatVolume(std::shared_ptr<KeyStorage> storage, uint64_t storageSectors);
    FatVolume(const FatVolume&) = delete;
    FatVolume& operator=(const FatVolume&) = delete;

    // Reads the layout anew (dismounting first when mounted). Ok, IoError, NoFileSystem or
    // Unsupported; mountProblem() tells what did not fit.
    FatResult mount();
    void dismount();
    bool isMounted() const;
    std::string mountProblem() const;
    FatResult layout(FatLayout& out) const;

    // As the free-space query reports them: data clusters × cluster size, free clusters × size.
    FatResult totalBytes(uint64_t& out) const;
    FatResult freeBytes(uint64_t& out) const;

    // path is below the root: "QORBIO.COM", "\SUB\FILE.TXT". The position starts at 0.
    FatResult open(std::string_view path, const OpenRequest& request, FileHandle& out);
    // Up to out.size() bytes from the position on; fewer (got) at the end of the file.
    FatResult read(FileHandle file, std::span<uint8_t> out, uint32_t& got);
    // Writes at the position, growing the file; the position moves past the bytes.
    FatResult write(FileHandle file, std::span<const uint8_t> in);
    // A position up to the file's size.
    FatResult setPosition(FileHandle file, uint32_t position);
    FatResult status(FileHandle file, FileStatus& out) const;
    FatResult status(std::string_view path, FileStatus& out) const;
    // Sets the changeable attributes (read-only, hidden, system, archive). A modification time
    // of 0 leaves every time stamp as it is; otherwise the modification time and the non-zero
    // creation and access times are set, and later writes through open files keep them.
    FatResult setStatus(std::string_view path, const FileStatus& status);
    FatResult close(FileHandle file);

    // The label in UTF-8 (from the root directory's label entry), empty when there is none.
    FatResult label(std::string& out) const;
    // Sets the label the way the platform's label call does on FAT: the label entry of the
    // root directory is the label; an existing entry is rewritten in place, else the label
    // takes the first free entry (after files already there), stamped with the current time.
    // The boot sector's label field, where the boot sector has one, is kept equal (blank
    // padded) so that readers of either place agree. An empty label (or blanks) deletes the
    // entry and the boot sector says "NO NAME" again. The label is upper-cased and stored in
    // code page 850; VolumeLabel.h says what is refused. A refused label changes nothing.
    FatResult setLabel(std::string_view utf8);

private:
    struct OpenFile {
        SlotRef slot;
        OpenRequest request;
        uint32_t position = 0;
        bool timesFixed = false;  // set through setStatus: writes no longer stamp the time
    };
    struct Located {
        SlotRef slot;
        DirEntry entry;
        bool inRoot = true;
    };

    void dismountLocked();
    FatResult handleState(FileHandle file) const;
    FatResult locate(std::string_view path, Located& out, DirName& name) const;
    FatResult createFile(const DirName& name, const OpenRequest& request, Located& file);
    FatResult truncateFile(const OpenRequest& request, Located& file);
    bool sharingAllows(const SlotRef& slot, const OpenRequest& request) const;
    FatResult fatChainOf(const DirEntry& entry, std::vector<uint32_t>& chain) const;
    FatResult grow(DirEntry& entry, std::vector<uint32_t>& chain, uint64_t end);
    FatResult writeLocked(OpenFile& file, std::span<const uint8_t> in);
    FatResult afterChange(FatResult result);
    FatResult writeBootLabel(const DirName& label);

    mutable std::mutex mutex_;
    std::shared_ptr<KeyStorage> storage_;
    uint64_t storageSectors_;
    bool mounted_ = false;
    std::string problem_;
    FatLayout layout_;
    VolumeSectors io_;
    FatTable fat_;
    std::map<FileHandle, OpenFile> open_;
    std::set<FileHandle> stale_;  // left open across a dismount: only closing them succeeds
    FileHandle nextHandle_ = 1;
};

}  // namespace machine::fat
