#pragma once
// A disk's sectors through an open device node, for the FAT volume code: the files and the
// label written after a format go straight to the key, with no mount.
#include <memory>

#include "machine/fatfs/KeyStorage.h"

namespace machine::linuxhost {

class DiskStorage final : public KeyStorage {
public:
    // fd is shared with its owner (the exclusive hold), never closed here.
    explicit DiskStorage(std::shared_ptr<int> fd) : fd_(std::move(fd)) {}
    bool read(uint64_t lba, std::span<uint8_t> out) override;
    bool write(uint64_t lba, std::span<const uint8_t> in) override;
    uint64_t allocatedBytes() const override { return 0; }

private:
    std::shared_ptr<int> fd_;
};

}  // namespace machine::linuxhost
