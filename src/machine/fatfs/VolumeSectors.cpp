/*
 * Checks every transfer against the window [start_, start_ + count_) before it reaches the
 * storage. A default-constructed object has no storage and refuses all transfers.
 */
#include "machine/fatfs/VolumeSectors.h"

namespace machine::fat {

bool VolumeSectors::inside(uint64_t lba, size_t bytes) const {
    if (!storage_ || bytes % KeyStorage::kSectorSize != 0) return false;
    const uint64_t sectors = bytes / KeyStorage::kSectorSize;
    // The test subtracts rather than adding lba + sectors, so it cannot overflow. With start 100
    // and count 50, 10 sectors at lba 140 pass but 11 do not.
    return lba >= start_ && lba - start_ <= count_ && sectors <= count_ - (lba - start_);
}

bool VolumeSectors::read(uint64_t lba, std::span<uint8_t> out) const {
    return inside(lba, out.size()) && storage_->read(lba, out);
}

bool VolumeSectors::write(uint64_t lba, std::span<const uint8_t> in) const {
    return inside(lba, in.size()) && storage_->write(lba, in);
}

}  // namespace machine::fat
