#pragma once
// The sectors behind a key (simulated flash, or a real disk): 512-byte sectors addressed by LBA.
// Callers check ranges before
// they call here; implementations only move bytes. Safe to call from several threads.
#include <cstdint>
#include <span>

namespace machine {

class KeyStorage {
public:
    static constexpr uint32_t kSectorSize = 512;

    virtual ~KeyStorage() = default;
    // out holds a whole number of sectors; sectors never written read as zeros. False on an
    // I/O failure.
    virtual bool read(uint64_t lba, std::span<uint8_t> out) = 0;
    virtual bool write(uint64_t lba, std::span<const uint8_t> in) = 0;
    // Bytes really held (memory or disk blocks), to show that the storage stays sparse.
    virtual uint64_t allocatedBytes() const = 0;
};

}  // namespace machine
