#pragma once
// A directory's entries: the root directory's fixed sectors, or the clusters of a folder.
#include <cstdint>
#include <functional>
#include <vector>

#include "machine/fatfs/DirEntry.h"
#include "machine/fatfs/FatLayout.h"
#include "machine/fatfs/FatResult.h"
#include "machine/fatfs/ShortName.h"
#include "machine/fatfs/VolumeSectors.h"

namespace machine::fat {

class Directory {
public:
    static Directory root(const VolumeSectors& io, const FatLayout& layout);
    static Directory folder(const VolumeSectors& io, const FatLayout& layout,
                            const std::vector<uint32_t>& clusters);

    // Calls visit for each entry in order, up to and including the first end marker (an entry
    // whose name starts with 0), until visit returns true.
    using Visitor = std::function<bool(const SlotRef&, const DirEntry&)>;
    FatResult forEach(const Visitor& visit) const;

    // The file or folder of that 11-byte name; FileNotFound when there is none.
    FatResult find(const DirName& name, SlotRef& slot, DirEntry& entry) const;
    // The volume-label entry; FileNotFound when there is none.
    FatResult findLabel(SlotRef& slot, DirEntry& entry) const;
    // The first entry that is free (deleted or never used); DirectoryFull when there is none.
    FatResult findFree(SlotRef& slot) const;

private:
    Directory(const VolumeSectors& io, std::vector<uint64_t> sectors, uint32_t entries)
        : io_(&io), sectors_(std::move(sectors)), entries_(entries) {}

    FatResult findFirst(const std::function<bool(const DirEntry&)>& wanted, SlotRef& slot,
                        DirEntry& entry, FatResult absent) const;

    const VolumeSectors* io_;
    std::vector<uint64_t> sectors_;
    // The root directory may end inside its last sector; the slots after it are no entries.
    uint32_t entries_;
};

// One entry, read or written in place (the rest of its sector is kept).
FatResult readEntry(const VolumeSectors& io, const SlotRef& slot, DirEntry& out);
FatResult writeEntry(const VolumeSectors& io, const SlotRef& slot, const DirEntry& entry);

}  // namespace machine::fat
