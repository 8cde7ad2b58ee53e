// FatVolume: opening, reading and writing files.
#include <algorithm>

#include "machine/fatfs/Directory.h"
#include "machine/fatfs/FatVolume.h"
#include "machine/fatfs/FileData.h"
#include "os/Clock.h"

namespace machine::fat {

namespace {

// The attributes a caller may ask for on create or replace. Folder and label bits are never taken
// from the request, and archive is added separately.
constexpr uint8_t kCreatable = attr::kReadOnly | attr::kHidden | attr::kSystem;
// 4 GiB - 1, the largest size the 32-bit size field of an entry holds.
constexpr uint64_t kLargestFile = 0xFFFFFFFFu;

}  // namespace

FatResult FatVolume::open(std::string_view path, const OpenRequest& request, FileHandle& out) {
    std::lock_guard lock(mutex_);
    if (!mounted_) return FatResult::NotMounted;
    Located file;
    DirName name;
    FatResult r = locate(path, file, name);
    // Only a missing file with CreateAlways is created; a missing file with OpenExisting keeps the
    // FileNotFound from locate.
    if (r == FatResult::FileNotFound && request.disposition == Disposition::CreateAlways) {
        // Folders are only read: new files go into the root directory, as the format job needs.
        r = file.inRoot ? createFile(name, request, file) : FatResult::Unsupported;
    } else if (r == FatResult::Ok) {
        const bool readOnly = (file.entry.attributes() & attr::kReadOnly) != 0;
        // CreateAlways counts as a change even for a read-only request, because it empties the
        // file.
        const bool changes = request.write || request.disposition == Disposition::CreateAlways;
        if (file.entry.isDirectory() || (changes && readOnly)) return FatResult::AccessDenied;
        if (!sharingAllows(file.slot, request)) return FatResult::SharingViolation;
        // Sharing is checked before truncation, so a refused open leaves the existing file intact.
        if (request.disposition == Disposition::CreateAlways) r = truncateFile(request, file);
    }
    // afterChange restores the in-memory FAT if a create or truncate failed after touching it.
    if (r != FatResult::Ok) return afterChange(r);
    // Handles count up from 1, so a handle given out is not given out again until the counter
    // wraps.
    out = nextHandle_++;
    // A new open starts at position 0 with timesFixed false.
    open_[out] = OpenFile{file.slot, request};
    return FatResult::Ok;
}

bool FatVolume::sharingAllows(const SlotRef& slot, const OpenRequest& request) const {
    return std::none_of(open_.begin(), open_.end(), [&](const auto& item) {
        const OpenRequest& other = item.second.request;
        // Both directions must agree. Say another open reads with shareRead only: a new read that
        // itself shares reading passes, while any new write is refused because the other open
        // lacks shareWrite.
        return item.second.slot == slot &&
               ((request.read && !other.shareRead) || (request.write && !other.shareWrite) ||
                (other.read && !request.shareRead) || (other.write && !request.shareWrite));
    });
}

FatResult FatVolume::createFile(const DirName& name, const OpenRequest& request, Located& file) {
    const Directory root = Directory::root(io_, layout_);
    // Fails with the result of findFree (for example DirectoryFull) before anything is written.
    if (const FatResult r = root.findFree(file.slot); r != FatResult::Ok) return r;
    DirEntry& e = file.entry;
    e = DirEntry{};
    // The entry starts zeroed, so the new file has first cluster 0 and size 0, and owns no
    // clusters.
    std::copy(name.begin(), name.end(), e.name());
    e.setAttributes(static_cast<uint8_t>((request.attributes & kCreatable) | attr::kArchive));
    const DosStamp now = dosStampOf(os::wallTime());
    e.setCreated(now);
    e.setAccessDate(now.date);
    e.setModified(now);
    return writeEntry(io_, file.slot, e);
}

// Empties an existing file. The entry lets go of the clusters before the FAT frees them, so
// that a failure in between leaves lost clusters, never clusters that two files share.
FatResult FatVolume::truncateFile(const OpenRequest& request, Located& file) {
    DirEntry& e = file.entry;
    const uint8_t kept = e.attributes() & (attr::kHidden | attr::kSystem);
    // Replacing keeps hidden and system only by consent. An existing hidden file with a request
    // lacking kHidden gives AccessDenied before any change.
    if ((kept & ~request.attributes) != 0) return FatResult::AccessDenied;
    std::vector<uint32_t> chain;
    // The old chain is read and checked against the size before anything changes, so corruption
    // leaves the file as it was.
    if (const FatResult r = fatChainOf(e, chain); r != FatResult::Ok) return r;
    e.setFirstCluster(0);
    e.setSize(0);
    e.setAttributes(static_cast<uint8_t>((request.attributes & kCreatable) | attr::kArchive));
    e.setModified(dosStampOf(os::wallTime()));
    // If the entry cannot be written, the FAT has not been touched yet.
    if (const FatResult r = writeEntry(io_, file.slot, e); r != FatResult::Ok) return r;
    fat_.release(chain);
    // The chain is freed in memory first; a failed flush is repaired by afterChange in open.
    return fat_.flush(io_);
}

// The file's clusters; they must hold its size.
FatResult FatVolume::fatChainOf(const DirEntry& entry, std::vector<uint32_t>& chain) const {
    if (const FatResult r = fat_.chain(entry.firstCluster(), chain); r != FatResult::Ok) return r;
    // Rounds up. Size 1025 with 512-byte clusters needs 3 clusters. A longer chain is accepted, a
    // shorter one is corrupt.
    const uint64_t needed =
        (uint64_t{entry.size()} + layout_.clusterBytes() - 1) / layout_.clusterBytes();
    return chain.size() < needed ? FatResult::CorruptVolume : FatResult::Ok;
}

FatResult FatVolume::read(FileHandle handle, std::span<uint8_t> out, uint32_t& got) {
    std::lock_guard lock(mutex_);
    got = 0;
    if (const FatResult r = handleState(handle); r != FatResult::Ok) return r;
    OpenFile& file = open_.at(handle);
    if (!file.request.read) return FatResult::AccessDenied;
    DirEntry e;
    std::vector<uint32_t> chain;
    if (const FatResult r = readEntry(io_, file.slot, e); r != FatResult::Ok) return r;
    if (const FatResult r = fatChainOf(e, chain); r != FatResult::Ok) return r;
    // A position past the size (another open emptied the file) leaves 0 bytes to read, so got is 0
    // and the result is Ok.
    const uint32_t left = e.size() > file.position ? e.size() - file.position : 0;
    const auto n = static_cast<uint32_t>(std::min<size_t>(out.size(), left));
    // Only the first n bytes of out are filled; the rest of the caller's buffer is left as it was.
    if (const FatResult r = readFileData(io_, layout_, chain, file.position, out.first(n));
        r != FatResult::Ok)
        return r;
    file.position += n;
    got = n;
    return FatResult::Ok;
}

FatResult FatVolume::write(FileHandle handle, std::span<const uint8_t> in) {
    std::lock_guard lock(mutex_);
    if (const FatResult r = handleState(handle); r != FatResult::Ok) return r;
    OpenFile& file = open_.at(handle);
    if (!file.request.write) return FatResult::AccessDenied;
    // An empty write changes neither size, time nor archive bit.
    if (in.empty()) return FatResult::Ok;
    return afterChange(writeLocked(file, in));
}

// Data first, then the FAT, then the entry: a failure part-way leaves at most clusters beyond
// the file's recorded size (which a disk checker frees), never an entry that claims clusters
// the FAT does not give it.
FatResult FatVolume::writeLocked(OpenFile& file, std::span<const uint8_t> in) {
    const uint64_t end = uint64_t{file.position} + in.size();
    // Checked before any change. Position 0xFFFFFFF0 plus 32 bytes passes the limit and gives
    // FileTooLarge.
    if (end > kLargestFile) return FatResult::FileTooLarge;
    DirEntry e;
    std::vector<uint32_t> chain;
    // The entry is read again from the key, so a size changed through another handle is taken into
    // account.
    if (const FatResult r = readEntry(io_, file.slot, e); r != FatResult::Ok) return r;
    if (const FatResult r = fatChainOf(e, chain); r != FatResult::Ok) return r;
    // grow changes only memory; the key sees the new links at the flush below, after the data is
    // written.
    if (const FatResult r = grow(e, chain, end); r != FatResult::Ok) return r;
    // A sharing open may have emptied the file under this one's position: the gap reads as
    // zeros, not as whatever the clusters held before.
    if (file.position > e.size()) {
        // Zeroes from the recorded size up to the position, so the bytes between read as zeros.
        const FatResult r = zeroFileData(io_, layout_, chain, e.size(), file.position - e.size());
        if (r != FatResult::Ok) return r;
    }
    if (const FatResult r = writeFileData(io_, layout_, chain, file.position, in);
        r != FatResult::Ok)
        return r;
    if (const FatResult r = fat_.flush(io_); r != FatResult::Ok) return r;
    // Writing inside the file never shrinks it; only a write past the end raises the size.
    e.setSize(static_cast<uint32_t>(std::max<uint64_t>(e.size(), end)));
    e.setAttributes(e.attributes() | attr::kArchive);
    // timesFixed comes from setStatus on this entry.
    if (!file.timesFixed) e.setModified(dosStampOf(os::wallTime()));
    if (const FatResult r = writeEntry(io_, file.slot, e); r != FatResult::Ok) return r;
    // end was checked against kLargestFile, so it fits in 32 bits.
    file.position = static_cast<uint32_t>(end);
    return FatResult::Ok;
}

// Adds clusters (in memory) until the chain holds end bytes; DiskFull changes nothing.
FatResult FatVolume::grow(DirEntry& entry, std::vector<uint32_t>& chain, uint64_t end) {
    // Rounds up. An end of 3000 bytes with 1024-byte clusters needs 3 clusters.
    const uint64_t needed = (end + layout_.clusterBytes() - 1) / layout_.clusterBytes();
    if (needed <= chain.size()) return FatResult::Ok;
    std::vector<uint32_t> fresh;
    // Searching just after the last cluster keeps the file contiguous where space allows; findFree
    // wraps to the start when that fails.
    const uint32_t hint = chain.empty() ? 2 : chain.back() + 1;
    // The first test keeps the 32-bit cast from cutting the count. Otherwise findFree either finds
    // them all or DiskFull returns with FAT and entry unchanged.
    if (needed - chain.size() > layout_.clusterCount ||
        !fat_.findFree(static_cast<uint32_t>(needed - chain.size()), hint, fresh))
        return FatResult::DiskFull;
    // An empty file gets its first cluster in the entry (written at the end of writeLocked).
    // Otherwise the old last cluster's end mark is replaced by a link to the first new one.
    if (chain.empty())
        entry.setFirstCluster(fresh.front());
    else
        fat_.setNext(chain.back(), fresh.front());
    // The new clusters are linked in order, and the last gets the end mark.
    fat_.link(fresh);
    chain.insert(chain.end(), fresh.begin(), fresh.end());
    return FatResult::Ok;
}

FatResult FatVolume::setPosition(FileHandle handle, uint32_t position) {
    std::lock_guard lock(mutex_);
    if (const FatResult r = handleState(handle); r != FatResult::Ok) return r;
    OpenFile& file = open_.at(handle);
    DirEntry e;
    if (const FatResult r = readEntry(io_, file.slot, e); r != FatResult::Ok) return r;
    // A position equal to the size is allowed and appends; one beyond the size gives
    // InvalidArgument.
    if (position > e.size()) return FatResult::InvalidArgument;
    file.position = position;
    return FatResult::Ok;
}

FatResult FatVolume::close(FileHandle handle) {
    std::lock_guard lock(mutex_);
    // A stale handle is no longer in open_, so it is removed from stale_ and succeeds, as the
    // header promises.
    if (stale_.erase(handle) != 0) return FatResult::Ok;
    return open_.erase(handle) != 0 ? FatResult::Ok : FatResult::InvalidHandle;
}

}  // namespace machine::fat
