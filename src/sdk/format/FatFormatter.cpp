#include "sdk/format/FatFormatter.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "os/Clock.h"
#include "sdk/format/BootRecords.h"
#include "sdk/format/FatLayout.h"
#include "sdk/format/FormatRequest.h"
#include "sdk/core/ResultCodes.h"
#include "sdk/format/LayoutSources.h"
#include "sdk/format/LittleEndian.h"
#include "sdk/format/OnDiskFields.h"
#include "sdk/format/VolumeGeometry.h"
#include "sdk/transport/SectorAccess.h"

namespace sdk {
namespace {

constexpr uint32_t kSector = SectorAccess::kSectorSize;
constexpr uint8_t kAttributeVolumeLabel = 0x08;

}  // namespace

FatFormatter::FatFormatter(SectorAccess& sectors, machine::Handle handle, FormatSink* sink,
                           WallClock wallClock)
    : sectors_(sectors),
      handle_(handle),
      notifier_(sink),
      wallClock_(wallClock ? std::move(wallClock) : WallClock(os::wallTime)) {}

uint32_t FatFormatter::Execute(FormatRequest& request) {
    if (const uint32_t r = chooseSources(request); r != kResultSuccess) return r;
    VolumeGeometry geometry;
    if (const uint32_t r = ComputeVolumeGeometry(sectors_, handle_, request, geometry);
        r != kResultSuccess) {
        return r;
    }
    FillMasterBootRecord(mbr_.data(), geometry, request.GetActivePartition() != 0);
    FillBootSector(bootSectors_.data(), geometry, !bootSectorSupplied_, request.GetLabel(),
                   DrawVolumeSerial(wallClock_()));
    try {
        request.AdjustLayout(mbr_.data(), bootSectors_.data());
    } catch (...) {
        // The hook is the application's; the records stand as they are.
    }
    return writeLayout() == kResultSuccess ? kResultSuccess : kResultWriteFailed;
}

uint32_t FatFormatter::chooseSources(const FormatRequest& request) {
    // Whichever records are used, the label entry is the request's to ask for.
    writeLabelEntry_ = request.GetWriteLabelEntry() != 0;
    if (request.GetReuseLayout() &&
        ReadReusableLayout(sectors_, handle_, mbr_.data(), bootSectors_.data())) {
        bootSectorSupplied_ = true;
        return kResultSuccess;
    }
    if (request.HasCustomMbr()) {
        std::memcpy(mbr_.data(), request.GetCustomMbr(), kSector);
    } else {
        const auto loader = MbrLoaderTemplate();
        if (loader.empty()) return kResultNotSupported;
        std::copy(loader.begin(), loader.end(), mbr_.begin());
    }
    if (request.HasCustomBootSector()) {
        std::memcpy(bootSectors_.data(), request.GetCustomBootSector(), kSector);
        bootSectorSupplied_ = true;
    } else {
        const auto boot = BootSectorTemplate();
        if (boot.empty()) return kResultNotSupported;
        std::copy(boot.begin(), boot.end(), bootSectors_.begin());
        bootSectorSupplied_ = false;
    }
    return kResultSuccess;
}

// Every position and size is read back from the boot sector as it will be on the key, so that
// what the request's hook changed is what the FATs and root directory follow.
uint32_t FatFormatter::writeLayout() {
    namespace f = record::boot;
    const uint8_t* bs = bootSectors_.data();
    const uint32_t start = le::get32(bs + f::kHiddenSectors);
    const uint32_t fatSectors = le::get16(bs + f::kSectorsPerFat);
    const uint16_t total16 = le::get16(bs + f::kTotalSectors16);
    const uint32_t total = total16 != 0 ? total16 : le::get32(bs + f::kTotalSectors32);
    // Without a FAT there is no layout to write, and the zeroing below would run away.
    if (fatSectors == 0) return kResultWriteFailed;
    // Progress counts one copy of each structure: the master boot record, the boot sector, one
    // FAT and the root directory.
    const uint32_t units = 1 + fat::kReservedSectors + fatSectors + fat::kRootDirSectors;

    if (const uint32_t r = sectors_.Write(handle_, mbr_.data(), 0, 1); r != 0) return r;
    if (const uint32_t r = sectors_.Write(handle_, bs, start, 1); r != 0) return r;
    if (const uint32_t r = writeFats(start, fatSectors, ChooseFatType(total).fatBits, units);
        r != 0) {
        return r;
    }
    return writeRootDirectory(start + fat::kReservedSectors + fat::kFatCount * fatSectors, units);
}

uint32_t FatFormatter::writeFats(uint32_t start, uint32_t fatSectors, uint32_t fatBits,
                                 uint32_t units) {
    const uint32_t fat1 = start + fat::kReservedSectors;
    const uint32_t fat2 = fat1 + fatSectors;
    std::vector<uint8_t> zeros(kChunkSectors * kSector, 0);
    // The entries of clusters 0 and 1: the media byte, then ones.
    std::array<uint8_t, kSector> first{};
    const size_t mediaBytes = fatBits == 16 ? 4 : 3;
    std::fill_n(first.begin(), mediaBytes, 0xFF);
    first[0] = fat::kMediaFixedDisk;
    if (const uint32_t r = sectors_.Write(handle_, first.data(), fat1, 1); r != 0) return r;
    if (const uint32_t r = sectors_.Write(handle_, first.data(), fat2, 1); r != 0) return r;
    for (uint32_t done = 0, left = fatSectors - 1; left > 0;) {
        const uint32_t n = std::min(left, kChunkSectors);
        const auto count = static_cast<uint8_t>(n);
        if (const uint32_t r = sectors_.Write(handle_, zeros.data(), fat1 + 1 + done, count);
            r != 0) {
            return r;
        }
        if (const uint32_t r = sectors_.Write(handle_, zeros.data(), fat2 + 1 + done, count);
            r != 0) {
            return r;
        }
        reportProgress(n, units);
        done += n;
        left -= n;
    }
    return kResultSuccess;
}

uint32_t FatFormatter::writeRootDirectory(uint32_t firstSector, uint32_t units) {
    std::vector<uint8_t> zeros(fat::kRootDirSectors * kSector, 0);
    const auto rootCount = static_cast<uint8_t>(fat::kRootDirSectors);
    if (const uint32_t r = sectors_.Write(handle_, zeros.data(), firstSector, rootCount); r != 0) {
        return r;
    }
    if (!writeLabelEntry_) return kResultSuccess;
    // The label entry takes the boot sector's label up to its first zero byte, blank-padded, as
    // directory names are.
    std::array<uint8_t, kSector> sector{};
    std::fill_n(sector.begin(), 11, ' ');
    const uint8_t* label = bootSectors_.data() + record::boot::kVolumeLabel;
    for (size_t i = 0; i < record::boot::kVolumeLabelSize && label[i] != 0; ++i) {
        sector[i] = label[i];
    }
    sector[11] = kAttributeVolumeLabel;
    if (const uint32_t r = sectors_.Write(handle_, sector.data(), firstSector, 1); r != 0) return r;
    reportProgress(fat::kRootDirSectors, units);
    return kResultSuccess;
}

// Increments, not a running total: the sink adds them up.
void FatFormatter::reportProgress(uint32_t sectors, uint32_t units) const {
    const double percent = static_cast<double>(sectors) / static_cast<double>(units) * 100.0;
    notifier_.OnProgress(static_cast<int32_t>(percent));
}

}  // namespace sdk
