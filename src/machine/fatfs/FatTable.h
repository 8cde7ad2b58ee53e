#pragma once
// The volume's file allocation table, held in memory while the volume is mounted and written back
// to every copy on disk. Chains are walked with bounds: a loop, a link outside the data clusters,
// a free or bad cluster inside a chain is reported as corruption, never followed.
#include <cstdint>
#include <vector>

#include "machine/fatfs/FatLayout.h"
#include "machine/fatfs/FatResult.h"
#include "machine/fatfs/VolumeSectors.h"

namespace machine::fat {

class FatTable {
public:
    // Reads the first FAT of the volume.
    FatResult load(const VolumeSectors& io, const FatLayout& layout);

    // The clusters of the chain starting at first (none for 0). CorruptVolume when first or a
    // link is not a data cluster, or the chain is longer than the volume.
    FatResult chain(uint32_t first, std::vector<uint32_t>& out) const;
    // count free clusters, first those from hint on, then from the start; false when the volume
    // has fewer. Nothing is marked.
    bool findFree(uint32_t count, uint32_t hint, std::vector<uint32_t>& out) const;
    uint32_t freeCount() const;

    // Links the clusters in order and ends the chain after the last.
    void link(const std::vector<uint32_t>& clusters);
    void setNext(uint32_t cluster, uint32_t next);
    void release(const std::vector<uint32_t>& clusters);
    // Writes the changed sectors into every FAT.
    FatResult flush(const VolumeSectors& io);
    bool hasChanges() const;
    // Every sector counts as changed, so that the next flush makes all copies equal again.
    void markAllChanged();

private:
    uint32_t get(uint32_t cluster) const;
    void set(uint32_t cluster, uint32_t value);
    bool isDataCluster(uint32_t v) const { return v >= 2 && v <= layout_.clusterCount + 1; }

    FatLayout layout_;
    std::vector<uint8_t> bytes_;
    std::vector<bool> dirty_;  // per FAT sector
};

}  // namespace machine::fat
