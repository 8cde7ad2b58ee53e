#pragma once
// Key storage in memory, sparse: only chunks that received non-zero data are allocated, so an
// untouched 4 GiB key costs nothing.
#include <map>
#include <memory>
#include <mutex>

#include "machine/fatfs/KeyStorage.h"

namespace machine::sim {

class MemoryStorage final : public KeyStorage {
public:
    static constexpr uint32_t kChunkSectors = 128;
    static constexpr uint32_t kChunkBytes = kChunkSectors * kSectorSize;

    bool read(uint64_t lba, std::span<uint8_t> out) override;
    bool write(uint64_t lba, std::span<const uint8_t> in) override;
    uint64_t allocatedBytes() const override;

private:
    using Chunk = std::unique_ptr<uint8_t[]>;

    mutable std::mutex mutex_;
    std::map<uint64_t, Chunk> chunks_;
};

}  // namespace machine::sim
