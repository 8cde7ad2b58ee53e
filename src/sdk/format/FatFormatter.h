#pragma once
// Turns an open key into an empty FAT12/FAT16 volume: chooses the sources of the two records,
// computes the geometry, fills the records, lets the request adjust them, then writes the master
// boot record, the boot sector, both FATs and the root directory. The data area is never touched.
#include <array>
#include <cstdint>
#include <ctime>
#include <functional>

#include "machine/Handle.h"
#include "sdk/format/FormatAlgorithm.h"
#include "sdk/format/FormatSink.h"

namespace sdk {

class SectorAccess;
struct VolumeGeometry;

class FatFormatter : public FormatAlgorithm {
public:
    static constexpr uint32_t kChunkSectors = 64;

    // The wall clock the volume serial is drawn from: the os clock unless a test fixes it, so
    // that the records written are the same on every run.
    using WallClock = std::function<std::time_t()>;

    FatFormatter(SectorAccess& sectors, machine::Handle handle, FormatSink* sink,
                 WallClock wallClock = {});

    // kResultSuccess; kResultDeviceError or kResultNotSupported from the geometry;
    // kResultDeviceError for an unusable capacity; kResultNotSupported when a built-in template
    // is missing; kResultInvalidArgument for an unusable custom geometry; kResultWriteFailed when
    // any write fails. Nothing is written unless the result is kResultSuccess or
    // kResultWriteFailed.
    uint32_t Execute(FormatRequest& request) override;

private:
    // kResultSuccess, or kResultNotSupported when a template that is needed is missing.
    uint32_t chooseSources(const FormatRequest& request);
    uint32_t writeLayout();
    uint32_t writeFats(uint32_t start, uint32_t fatSectors, uint32_t fatBits, uint32_t units);
    uint32_t writeRootDirectory(uint32_t firstSector, uint32_t units);
    void reportProgress(uint32_t sectors, uint32_t units) const;

    SectorAccess& sectors_;
    machine::Handle handle_;
    FormatSinkNotifier notifier_;
    WallClock wallClock_;
    std::array<uint8_t, 512> mbr_{};
    std::array<uint8_t, 512> bootSectors_{};  // one partition
    bool bootSectorSupplied_ = false;
    bool writeLabelEntry_ = true;
};

}  // namespace sdk
