/*
 * Moves bytes between a buffer and a file's clusters by cutting each transfer into pieces with
 * pieceAt. A run of whole sectors inside one cluster goes straight between the caller's buffer and
 * storage. A piece that starts inside a sector, or is shorter than one, goes through a one-sector
 * scratch buffer; for writes that sector is read first so its other bytes survive. The chain lists
 * the file's clusters in order, and the index position / clusterBytes picks one. zeroFileData
 * feeds writeFileData in chunks from a shared zero buffer.
 */
#include "machine/fatfs/FileData.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace machine::fat {

namespace {

constexpr uint32_t kSector = KeyStorage::kSectorSize;

// One piece of a transfer: whole sectors within one cluster, or part of one sector.
struct Piece {
    uint64_t lba = 0;
    uint32_t within = 0;  // byte offset inside the first sector
    size_t length = 0;
    bool wholeSectors() const { return within == 0 && length % kSector == 0; }
};

// Example with 4096-byte clusters: position 4600 and left 10000 give cluster index 1, inCluster
// 504 and within 504, so the piece is the 8 bytes up to the sector's end. The next call, at 4608
// with 9992 left, is aligned: 19 whole sectors (9728 bytes) are capped to the 3584 bytes left in
// the cluster.
Piece pieceAt(const FatLayout& layout, const std::vector<uint32_t>& chain, uint64_t position,
              size_t left) {
    const uint32_t clusterBytes = layout.clusterBytes();
    const auto inCluster = static_cast<uint32_t>(position % clusterBytes);
    Piece p;
    p.lba = layout.clusterLba(chain[position / clusterBytes]) + inCluster / kSector;
    p.within = inCluster % kSector;
    // When the piece is aligned and at least one sector remains, it takes as many whole sectors as
    // remain. It is capped at the cluster's end because the next cluster in the chain need not
    // follow on disk.
    if (p.within == 0 && left >= kSector) {
        p.length = std::min<size_t>(left / kSector * kSector, clusterBytes - inCluster);
    } else {
        // This case covers an unaligned start, or an aligned tail shorter than one sector; the
        // piece ends at the sector's end or at the data's end.
        p.length = std::min<size_t>(left, kSector - p.within);
    }
    return p;
}

}  // namespace

FatResult readFileData(const VolumeSectors& io, const FatLayout& layout,
                       const std::vector<uint32_t>& chain, uint32_t offset,
                       std::span<uint8_t> out) {
    std::array<uint8_t, kSector> sector;
    for (size_t done = 0; done < out.size();) {
        // offset is widened to 64 bits before done is added, so the position cannot wrap.
        const Piece p = pieceAt(layout, chain, uint64_t{offset} + done, out.size() - done);
        if (p.wholeSectors()) {
            // Whole sectors are read straight into the caller's buffer with no copy.
            if (!io.read(p.lba, out.subspan(done, p.length))) return FatResult::IoError;
        } else {
            if (!io.read(p.lba, sector)) return FatResult::IoError;
            std::memcpy(out.data() + done, sector.data() + p.within, p.length);
        }
        done += p.length;
    }
    return FatResult::Ok;
}

FatResult writeFileData(const VolumeSectors& io, const FatLayout& layout,
                        const std::vector<uint32_t>& chain, uint32_t offset,
                        std::span<const uint8_t> in) {
    std::array<uint8_t, kSector> sector;
    for (size_t done = 0; done < in.size();) {
        const Piece p = pieceAt(layout, chain, uint64_t{offset} + done, in.size() - done);
        if (p.wholeSectors()) {
            if (!io.write(p.lba, in.subspan(done, p.length))) return FatResult::IoError;
        } else {
            // A partly covered sector is read, patched and written back.
            if (!io.read(p.lba, sector)) return FatResult::IoError;
            std::memcpy(sector.data() + p.within, in.data() + done, p.length);
            if (!io.write(p.lba, sector)) return FatResult::IoError;
        }
        done += p.length;
    }
    return FatResult::Ok;
}

FatResult zeroFileData(const VolumeSectors& io, const FatLayout& layout,
                       const std::vector<uint32_t>& chain, uint32_t offset, uint32_t length) {
    // The zero buffer is built once and shared by all calls; each chunk is at most 64 KiB. For
    // example, a length of 150000 is written as 65536, 65536 and 18928.
    static const std::vector<uint8_t> zeros(64 * 1024, 0);
    for (uint32_t done = 0; done < length;) {
        const auto n = std::min<uint32_t>(length - done, static_cast<uint32_t>(zeros.size()));
        const std::span<const uint8_t> piece(zeros.data(), n);
        if (const FatResult r = writeFileData(io, layout, chain, offset + done, piece);
            r != FatResult::Ok)
            return r;
        done += n;
    }
    return FatResult::Ok;
}

}  // namespace machine::fat
