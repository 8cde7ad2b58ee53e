#pragma once
// A key's medium as the platform's file system driver reaches it: through the device, so that a
// key pulled out takes its volume's files with it, and a sector the key refuses to write fails
// a file write there as it fails a WRITE command.
#include <memory>

#include "machine/fatfs/KeyStorage.h"
#include "machine/sim/key/SimKey.h"

namespace machine::sim {

class DriverStorage final : public KeyStorage {
public:
    DriverStorage(std::shared_ptr<SimKey> unit, std::shared_ptr<KeyStorage> medium)
        : unit_(std::move(unit)), medium_(std::move(medium)) {}

    bool read(uint64_t lba, std::span<uint8_t> out) override {
        return !unit_->isGone() && medium_->read(lba, out);
    }
    bool write(uint64_t lba, std::span<const uint8_t> in) override {
        return unit_->fileSystemMayWrite(lba, in.size() / kSectorSize) && medium_->write(lba, in);
    }
    uint64_t allocatedBytes() const override { return medium_->allocatedBytes(); }

private:
    std::shared_ptr<SimKey> unit_;
    std::shared_ptr<KeyStorage> medium_;
};

}  // namespace machine::sim
