#pragma once
// Turns an open key into an empty FAT12/FAT16 volume: chooses the sources of the two records,
// computes the geometry, fills the records, lets the request adjust them, then writes the master
// boot record, the boot sector, both FATs and the root directory. The data area is never touched.
#include <array>
#include <cstdint>

#include "machine/Handle.h"
#include "sdk/format/FormatAlgorithm.h"
#include "sdk/format/FormatSink.h"

namespace sdk {

class SectorAccess;
struct VolumeGeometry;

class FatFormatter : public FormatAlgorithm {
public:
    static constexpr uint32_t kChunkSectors = 64;

    FatFormatter(SectorAccess& sectors, machine::Handle handle, FormatSink* sink);

    // 0; 3 or 21 from the geometry; 3 for an unusable capacity; 21 when a built-in template is
    // missing; 39 for an unusable custom geometry; 17 when any write fails. Nothing is written
    // unless the result is 0 or 17.
    uint32_t Execute(FormatRequest& request) override;

private:
    // 0, or 21 when a template that is needed is missing.
    uint32_t chooseSources(const FormatRequest& request);
    uint32_t writeLayout();
    uint32_t writeFats(uint32_t start, uint32_t fatSectors, uint32_t fatBits, uint32_t units);
    uint32_t writeRootDirectory(uint32_t firstSector, uint32_t units);
    void reportProgress(uint32_t sectors, uint32_t units) const;

    SectorAccess& sectors_;
    machine::Handle handle_;
    FormatSinkNotifier notifier_;
    std::array<uint8_t, 512> mbr_{};
    std::array<uint8_t, 512> bootSectors_{};  // one partition
    bool bootSectorSupplied_ = false;
    bool writeLabelEntry_ = true;
};

}  // namespace sdk
