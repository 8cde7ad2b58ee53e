/*
 * Keeps one copy of the file allocation table in memory as raw bytes, with one changed-flag per
 * FAT sector. load fills the bytes from the first FAT. get and set decode and encode 12- or 16-bit
 * entries, and set marks the sectors it touches. chain, findFree and freeCount only read. link,
 * setNext and release change entries through set, and nothing reaches the key until flush writes
 * each marked sector into all fatCount copies.
 */
#include "machine/fatfs/FatTable.h"

#include <algorithm>
#include <span>

#include "machine/LittleEndian.h"

namespace machine::fat {

namespace {
constexpr uint32_t kSector = KeyStorage::kSectorSize;
}

FatResult FatTable::load(const VolumeSectors& io, const FatLayout& layout) {
    // Reads into a local buffer first, so a failed read leaves the previous bytes, layout and
    // flags untouched.
    std::vector<uint8_t> bytes(size_t{layout.fatSectors} * kSector);
    if (!io.read(layout.volumeStart + layout.firstFatSector, bytes)) return FatResult::IoError;
    layout_ = layout;
    bytes_ = std::move(bytes);
    dirty_.assign(layout.fatSectors, false);
    return FatResult::Ok;
}

uint32_t FatTable::get(uint32_t cluster) const {
    if (layout_.fatBits == 16) return getLe16(&bytes_[size_t{cluster} * 2]);
    // A FAT12 entry starts at byte cluster × 1.5 rounded down, so cluster 5 starts at byte 7. An
    // odd cluster takes the high 12 bits of the little-endian pair and an even one the low 12.
    const uint16_t pair = getLe16(&bytes_[cluster + cluster / 2]);
    return cluster % 2 ? pair >> 4 : pair & 0xFFF;
}

void FatTable::set(uint32_t cluster, uint32_t value) {
    const size_t offset = layout_.fatBits == 16 ? size_t{cluster} * 2 : cluster + cluster / 2;
    uint16_t pair = getLe16(&bytes_[offset]);
    if (layout_.fatBits == 16)
        pair = static_cast<uint16_t>(value);
    else if (cluster % 2)
        pair = static_cast<uint16_t>((pair & 0x000F) | (value << 4));
    else
        pair = static_cast<uint16_t>((pair & 0xF000) | (value & 0xFFF));
    putLe16(&bytes_[offset], pair);
    // A FAT12 entry may straddle two sectors.
    dirty_[offset / kSector] = true;
    // Both bytes of the pair are marked. For FAT12 cluster 341 the offset is 341 + 170 = 511, so
    // the pair spans sectors 0 and 1.
    dirty_[(offset + 1) / kSector] = true;
}

FatResult FatTable::chain(uint32_t first, std::vector<uint32_t>& out) const {
    out.clear();
    if (first == 0) return FatResult::Ok;
    // A link at or above this mark ends the chain. A free link (0), or any value above
    // clusterCount + 1 but below the mark, fails isDataCluster on the next pass.
    const uint32_t endMark = layout_.fatBits == 16 ? 0xFFF8 : 0xFF8;
    for (uint32_t c = first;;) {
        // A chain cannot hold more clusters than the volume has, so a loop is caught after at most
        // clusterCount steps.
        if (!isDataCluster(c) || out.size() >= layout_.clusterCount)
            return FatResult::CorruptVolume;
        out.push_back(c);
        c = get(c);
        if (c >= endMark) return FatResult::Ok;
    }
}

bool FatTable::findFree(uint32_t count, uint32_t hint, std::vector<uint32_t>& out) const {
    out.clear();
    if (count == 0) return true;
    const uint32_t last = layout_.clusterCount + 1;
    if (!isDataCluster(hint)) hint = 2;
    for (uint32_t i = 0; i < layout_.clusterCount; ++i) {
        // Wraps past the last cluster. With clusterCount 100 (clusters 2 to 101) and hint 99, the
        // scan goes 99, 100, 101, then 102 - 100 = 2, and visits each cluster once.
        const uint32_t c = hint + i <= last ? hint + i : hint + i - layout_.clusterCount;
        if (get(c) != 0) continue;
        out.push_back(c);
        if (out.size() == count) return true;
    }
    out.clear();
    return false;
}

uint32_t FatTable::freeCount() const {
    uint32_t free = 0;
    for (uint32_t c = 2; c <= layout_.clusterCount + 1; ++c) free += get(c) == 0;
    return free;
}

void FatTable::link(const std::vector<uint32_t>& clusters) {
    for (size_t i = 0; i < clusters.size(); ++i) {
        set(clusters[i],
            i + 1 < clusters.size() ? clusters[i + 1] : (layout_.fatBits == 16 ? 0xFFFF : 0xFFF));
    }
}

void FatTable::setNext(uint32_t cluster, uint32_t next) { set(cluster, next); }

void FatTable::release(const std::vector<uint32_t>& clusters) {
    for (const uint32_t c : clusters) set(c, 0);
}

FatResult FatTable::flush(const VolumeSectors& io) {
    for (uint32_t s = 0; s < layout_.fatSectors; ++s) {
        if (!dirty_[s]) continue;
        // One sector of the image is written to each copy in turn; copy k starts fatSectors × k
        // sectors after firstFatSector.
        const std::span<const uint8_t> sector(&bytes_[size_t{s} * kSector], kSector);
        for (uint32_t copy = 0; copy < layout_.fatCount; ++copy) {
            const uint64_t lba = layout_.volumeStart + layout_.firstFatSector +
                                 uint64_t{copy} * layout_.fatSectors + s;
            if (!io.write(lba, sector)) return FatResult::IoError;
        }
        // Cleared only after every copy took the sector, so a failed write keeps the flag and the
        // next flush writes it again.
        dirty_[s] = false;
    }
    return FatResult::Ok;
}

void FatTable::markAllChanged() { dirty_.assign(dirty_.size(), true); }

bool FatTable::hasChanges() const {
    return std::find(dirty_.begin(), dirty_.end(), true) != dirty_.end();
}

}  // namespace machine::fat
