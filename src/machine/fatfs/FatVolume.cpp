/*
 * Carries the FatVolume members that mount and dismount, answer space and status queries, set
 * attributes and times, resolve paths and repair the FAT after a failed change. mount finds the
 * layout with locateVolume, bounds the sector view to the volume and loads the FAT; only then does
 * it record the layout and set mounted_. Public members take mutex_ first, while locate,
 * handleState, dismountLocked and afterChange expect it already held. Handles open at a dismount
 * live on only in stale_, so later calls on them answer NotMounted.
 */
#include "machine/fatfs/FatVolume.h"

#include "machine/fatfs/Directory.h"
#include "os/Clock.h"

namespace machine::fat {

namespace {

FileStatus statusOf(const DirEntry& e) {
    FileStatus s;
    s.creationTime = timeOf(e.created());
    // The entry keeps only the access date, so the time of day is passed as 0 and the access time
    // reads as that day's start.
    s.lastAccessTime = timeOf(DosStamp{e.accessDate(), 0, 0});
    s.modificationTime = timeOf(e.modified());
    // A folder's size field is not reported; folders always show size 0.
    s.size = e.isDirectory() ? 0 : e.size();
    s.attributes = e.attributes();
    return s;
}

}  // namespace

FatVolume::FatVolume(std::shared_ptr<KeyStorage> storage, uint64_t storageSectors)
    : storage_(std::move(storage)), storageSectors_(storageSectors) {}

FatResult FatVolume::mount() {
    std::lock_guard lock(mutex_);
    // Dismounts before any check, so even a failed mount leaves the volume dismounted and its
    // former handles stale.
    dismountLocked();
    if (!storage_) {
        problem_ = "no medium";
        return FatResult::NoFileSystem;
    }
    FatLayout layout;
    if (const FatResult r = locateVolume(*storage_, storageSectors_, layout, problem_);
        r != FatResult::Ok)
        return r;
    // io_ must exist before the FAT load, which reads through it.
    io_ = VolumeSectors(storage_, layout.volumeStart, layout.volumeSectors);
    if (fat_.load(io_, layout) != FatResult::Ok) {
        problem_ = "reading the FAT";
        return FatResult::IoError;
    }
    // The layout and mounted_ are recorded only after the FAT is read; on any earlier return
    // mounted_ stays false from dismountLocked.
    layout_ = layout;
    problem_.clear();
    mounted_ = true;
    return FatResult::Ok;
}

void FatVolume::dismount() {
    std::lock_guard lock(mutex_);
    dismountLocked();
}

void FatVolume::dismountLocked() {
    // A handle moves to stale_, so it keeps answering NotMounted even after a later mount, until
    // close removes it.
    for (const auto& [handle, file] : open_) stale_.insert(handle);
    open_.clear();
    mounted_ = false;
}

bool FatVolume::isMounted() const {
    std::lock_guard lock(mutex_);
    return mounted_;
}

std::string FatVolume::mountProblem() const {
    std::lock_guard lock(mutex_);
    return problem_;
}

FatResult FatVolume::layout(FatLayout& out) const {
    std::lock_guard lock(mutex_);
    if (!mounted_) return FatResult::NotMounted;
    out = layout_;
    return FatResult::Ok;
}

FatResult FatVolume::totalBytes(uint64_t& out) const {
    std::lock_guard lock(mutex_);
    if (!mounted_) return FatResult::NotMounted;
    // Only the data area counts, not the boot sector, FATs or root directory. For example, 1000
    // clusters of 4 sectors give 1000 × 2048 = 2,048,000 bytes.
    out = uint64_t{layout_.clusterCount} * layout_.clusterBytes();
    return FatResult::Ok;
}

FatResult FatVolume::freeBytes(uint64_t& out) const {
    std::lock_guard lock(mutex_);
    if (!mounted_) return FatResult::NotMounted;
    out = uint64_t{fat_.freeCount()} * layout_.clusterBytes();
    return FatResult::Ok;
}

FatResult FatVolume::status(std::string_view path, FileStatus& out) const {
    std::lock_guard lock(mutex_);
    if (!mounted_) return FatResult::NotMounted;
    Located file;
    DirName name;
    if (const FatResult r = locate(path, file, name); r != FatResult::Ok) return r;
    out = statusOf(file.entry);
    return FatResult::Ok;
}

FatResult FatVolume::status(FileHandle handle, FileStatus& out) const {
    std::lock_guard lock(mutex_);
    if (const FatResult r = handleState(handle); r != FatResult::Ok) return r;
    DirEntry entry;
    // Reads the entry from the key on each call, so size and time changes made through other
    // handles or setStatus show up.
    if (const FatResult r = readEntry(io_, open_.at(handle).slot, entry); r != FatResult::Ok)
        return r;
    out = statusOf(entry);
    return FatResult::Ok;
}

FatResult FatVolume::setStatus(std::string_view path, const FileStatus& status) {
    std::lock_guard lock(mutex_);
    if (!mounted_) return FatResult::NotMounted;
    Located file;
    DirName name;
    if (const FatResult r = locate(path, file, name); r != FatResult::Ok) return r;
    DirEntry& e = file.entry;
    // The directory bit comes from the entry and the rest only from kChangeable, so a caller can
    // neither make nor unmake a folder.
    e.setAttributes(static_cast<uint8_t>((e.attributes() & attr::kDirectory) |
                                         (status.attributes & attr::kChangeable)));
    if (status.modificationTime != 0) {
        e.setModified(dosStampOf(status.modificationTime));
        if (status.creationTime != 0) e.setCreated(dosStampOf(status.creationTime));
        if (status.lastAccessTime != 0) e.setAccessDate(dosStampOf(status.lastAccessTime).date);
        // Marks every open of this same entry, so their later writes do not stamp the modification
        // time over the one just set.
        for (auto& [handle, open] : open_) {
            if (open.slot == file.slot) open.timesFixed = true;
        }
    }
    return writeEntry(io_, file.slot, e);
}

FatResult FatVolume::locate(std::string_view path, Located& out, DirName& name) const {
    std::vector<std::string_view> parts;
    if (!splitPath(path, parts)) return FatResult::InvalidName;
    // The walk starts at the root. Every path part but the last must name a folder, and each step
    // replaces dir with that folder's clusters.
    Directory dir = Directory::root(io_, layout_);
    out.inRoot = true;
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
        DirName folder;
        if (!toDirName(parts[i], folder)) return FatResult::InvalidName;
        Located step;
        const FatResult r = dir.find(folder, step.slot, step.entry);
        // A file found where a folder is expected is treated like a missing folder.
        if (r == FatResult::FileNotFound || (r == FatResult::Ok && !step.entry.isDirectory()))
            return FatResult::PathNotFound;
        if (r != FatResult::Ok) return r;
        std::vector<uint32_t> clusters;
        // A folder entry whose chain is empty (first cluster 0) or broken cannot be listed, so it
        // counts as corruption.
        if (fat_.chain(step.entry.firstCluster(), clusters) != FatResult::Ok || clusters.empty())
            return FatResult::CorruptVolume;
        dir = Directory::folder(io_, layout_, clusters);
        out.inRoot = false;
    }
    // name is filled even when the final find fails, so open can create the missing file under it;
    // inRoot tells whether that would be in the root.
    if (!toDirName(parts.back(), name)) return FatResult::InvalidName;
    return dir.find(name, out.slot, out.entry);
}

FatResult FatVolume::handleState(FileHandle handle) const {
    // The stale check comes first, so a handle left across a dismount answers NotMounted rather
    // than InvalidHandle.
    if (!mounted_ || stale_.count(handle) != 0) return FatResult::NotMounted;
    return open_.count(handle) != 0 ? FatResult::Ok : FatResult::InvalidHandle;
}

// A failed change may have left FAT entries in memory that never reached the key, or reached
// only the first FAT: read the first FAT again so that memory and key agree, and have the next
// change write it whole into every copy. A volume whose FAT cannot be read is dismounted.
FatResult FatVolume::afterChange(FatResult result) {
    // Nothing needs restoring on success, or when the failure left no unflushed FAT change in
    // memory.
    if (result == FatResult::Ok || !fat_.hasChanges()) return result;
    if (fat_.load(io_, layout_) != FatResult::Ok) {
        problem_ = "the FAT could not be read again after a failed change";
        dismountLocked();
    }
    // After a reload, memory matches the first FAT, but the other copies may hold half-written
    // sectors. Marking everything makes the next flush rewrite all of them.
    fat_.markAllChanged();
    return result;
}

}  // namespace machine::fat
