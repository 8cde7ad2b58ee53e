#include "machine/sim/key/MemoryStorage.h"

#include <algorithm>
#include <cstring>

namespace machine::sim {

namespace {

// Calls piece(chunk index, offset within the chunk, offset within the transfer, length) for
// each chunk that a transfer of size bytes at lba touches.
template <class Piece>
void forEachPiece(uint64_t lba, size_t size, Piece piece) {
    uint64_t offset = lba * KeyStorage::kSectorSize;
    for (size_t done = 0; done < size;) {
        const size_t within = static_cast<size_t>(offset % MemoryStorage::kChunkBytes);
        const size_t n = std::min(size - done, size_t{MemoryStorage::kChunkBytes} - within);
        piece(offset / MemoryStorage::kChunkBytes, within, done, n);
        done += n;
        offset += n;
    }
}

bool allZero(const uint8_t* p, size_t n) {
    return std::all_of(p, p + n, [](uint8_t b) { return b == 0; });
}

}  // namespace

bool MemoryStorage::read(uint64_t lba, std::span<uint8_t> out) {
    std::lock_guard lock(mutex_);
    forEachPiece(lba, out.size(), [&](uint64_t index, size_t within, size_t done, size_t n) {
        const auto it = chunks_.find(index);
        if (it == chunks_.end()) {
            std::memset(out.data() + done, 0, n);
        } else {
            std::memcpy(out.data() + done, it->second.get() + within, n);
        }
    });
    return true;
}

bool MemoryStorage::write(uint64_t lba, std::span<const uint8_t> in) {
    std::lock_guard lock(mutex_);
    forEachPiece(lba, in.size(), [&](uint64_t index, size_t within, size_t done, size_t n) {
        const uint8_t* piece = in.data() + done;
        auto it = chunks_.find(index);
        if (it == chunks_.end()) {
            // Zeros into an absent chunk change nothing; a format writes many of them.
            if (allZero(piece, n)) return;
            it = chunks_.emplace(index, Chunk(new uint8_t[kChunkBytes]())).first;
        }
        std::memcpy(it->second.get() + within, piece, n);
    });
    return true;
}

uint64_t MemoryStorage::allocatedBytes() const {
    std::lock_guard lock(mutex_);
    return uint64_t{chunks_.size()} * kChunkBytes;
}

}  // namespace machine::sim
