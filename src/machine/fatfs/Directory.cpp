/*
 * Lists a FAT directory as sector numbers plus an entry count and walks it: root takes the fixed
 * root-directory sectors, folder every sector of a cluster chain, and forEach reads each sector
 * and hands its 32-byte entries to a visitor. find, findLabel and findFree are searches built on
 * findFirst; readEntry and writeEntry reach one slot directly.
 */
#include "machine/fatfs/Directory.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace machine::fat {

namespace {
// 16 entries per 512-byte sector; SlotRef indexes and the bounds checks below depend on it.
constexpr uint32_t kEntriesPerSector = KeyStorage::kSectorSize / 32;
using Sector = std::array<uint8_t, KeyStorage::kSectorSize>;
}  // namespace

Directory Directory::root(const VolumeSectors& io, const FatLayout& layout) {
    std::vector<uint64_t> sectors(layout.rootSectors);
    for (uint32_t i = 0; i < layout.rootSectors; ++i)
        sectors[i] = layout.volumeStart + layout.rootSector + i;
    return Directory(io, std::move(sectors), layout.rootEntries);
}

Directory Directory::folder(const VolumeSectors& io, const FatLayout& layout,
                            const std::vector<uint32_t>& clusters) {
    std::vector<uint64_t> sectors;
    for (const uint32_t c : clusters) {
        for (uint32_t i = 0; i < layout.sectorsPerCluster; ++i)
            sectors.push_back(layout.clusterLba(c) + i);
    }
    // Every slot of the chain counts: two clusters of 4 sectors give 8 sectors and 128 entries.
    const auto entries = static_cast<uint32_t>(sectors.size() * kEntriesPerSector);
    return Directory(io, std::move(sectors), entries);
}

FatResult Directory::forEach(const Visitor& visit) const {
    Sector sector;
    uint32_t left = entries_;
    for (const uint64_t lba : sectors_) {
        if (!io_->read(lba, sector)) return FatResult::IoError;
        // left stops the walk at entries_, so root slots past rootEntries in its last sector are
        // never visited; the end marker itself is visited before the walk stops, which lets
        // findFree return it.
        for (uint32_t i = 0; i < kEntriesPerSector && left > 0; ++i, --left) {
            DirEntry entry;
            std::memcpy(entry.raw.data(), sector.data() + i * 32, 32);
            if (visit(SlotRef{lba, i}, entry) || entry.isEnd()) return FatResult::Ok;
        }
    }
    return FatResult::Ok;
}

FatResult Directory::findFirst(const std::function<bool(const DirEntry&)>& wanted, SlotRef& slot,
                               DirEntry& entry, FatResult absent) const {
    bool found = false;
    const FatResult r = forEach([&](const SlotRef& s, const DirEntry& e) {
        if (!wanted(e)) return false;
        slot = s;
        entry = e;
        return found = true;
    });
    // A read error wins over a match found earlier; without one, found picks Ok or the caller's
    // absent result.
    return r != FatResult::Ok ? r : found ? FatResult::Ok : absent;
}

FatResult Directory::find(const DirName& name, SlotRef& slot, DirEntry& entry) const {
    return findFirst(
        [&](const DirEntry& e) {
            // Deleted, long-name and label entries never match, and entries after the end marker
            // are not searched.
            return e.isFileOrFolder() && std::equal(name.begin(), name.end(), e.name());
        },
        slot, entry, FatResult::FileNotFound);
}

FatResult Directory::findLabel(SlotRef& slot, DirEntry& entry) const {
    return findFirst([](const DirEntry& e) { return !e.isEnd() && !e.isDeleted() && e.isLabel(); },
                     slot, entry, FatResult::FileNotFound);
}

FatResult Directory::findFree(SlotRef& slot) const {
    DirEntry ignored;
    return findFirst([](const DirEntry& e) { return e.isEnd() || e.isDeleted(); }, slot, ignored,
                     FatResult::DirectoryFull);
}

FatResult readEntry(const VolumeSectors& io, const SlotRef& slot, DirEntry& out) {
    Sector sector;
    if (slot.index >= kEntriesPerSector || !io.read(slot.lba, sector)) return FatResult::IoError;
    std::memcpy(out.raw.data(), sector.data() + slot.index * 32, 32);
    return FatResult::Ok;
}

FatResult writeEntry(const VolumeSectors& io, const SlotRef& slot, const DirEntry& entry) {
    Sector sector;
    // The sector is read first so the other 15 entries stay as they are; an index of 16 or more is
    // reported as IoError.
    if (slot.index >= kEntriesPerSector || !io.read(slot.lba, sector)) return FatResult::IoError;
    std::memcpy(sector.data() + slot.index * 32, entry.raw.data(), 32);
    return io.write(slot.lba, sector) ? FatResult::Ok : FatResult::IoError;
}

}  // namespace machine::fat
