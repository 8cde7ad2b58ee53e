#pragma once
// Sector access confined to one volume: every transfer is checked against the volume's extent
// before it reaches the key's storage, so no corrupt number can reach beyond the volume.
#include <cstdint>
#include <memory>
#include <span>

#include "machine/fatfs/KeyStorage.h"

namespace machine::fat {

class VolumeSectors {
public:
    VolumeSectors() = default;
    VolumeSectors(std::shared_ptr<KeyStorage> storage, uint64_t start, uint64_t count)
        : storage_(std::move(storage)), start_(start), count_(count) {}

    // Absolute LBAs of whole sectors; false outside the volume or on a storage failure.
    bool read(uint64_t lba, std::span<uint8_t> out) const;
    bool write(uint64_t lba, std::span<const uint8_t> in) const;

private:
    bool inside(uint64_t lba, size_t bytes) const;

    std::shared_ptr<KeyStorage> storage_;
    uint64_t start_ = 0;
    uint64_t count_ = 0;
};

}  // namespace machine::fat
