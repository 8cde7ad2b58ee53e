#pragma once
// The sector interface over a raw image file, so that the format engine writes a key image that
// mtools, fsck.fat and QEMU read directly. Test code only: the process-wide sector access runs
// over the SCSI executors.
#include <cstdint>
#include <filesystem>

#include "sdk/transport/SectorAccess.h"

namespace startup_test {

// What the key answers to the flexible disk page; all zero: no geometry, as many keys answer.
struct ReportedGeometry {
    uint8_t heads = 0;
    uint8_t sectorsPerTrack = 0;
    uint16_t cylinders = 0;
};

class ImageSectorAccess : public sdk::SectorAccess {
public:
    // Creates (or empties) `file` as a sparse image of `sectors` sectors.
    ImageSectorAccess(std::filesystem::path file, uint32_t sectors, ReportedGeometry geometry);

    bool created() const { return created_; }

    // 3 for a request outside the image or a failed file operation.
    uint32_t Write(machine::Handle handle, const uint8_t* buffer, uint32_t lba,
                   uint8_t count) override;
    uint32_t Read(machine::Handle handle, uint8_t* buffer, uint32_t lba, uint8_t count) override;
    uint32_t GetGeometry(machine::Handle handle, uint8_t& sectorsPerTrack, uint16_t& cylinders,
                         uint8_t& heads) override;
    uint32_t GetCapacityKiB(machine::Handle handle) override;
    uint32_t GetSectorCount(machine::Handle handle) override;

private:
    bool inside(uint32_t lba, uint8_t count) const;

    std::filesystem::path file_;
    uint32_t sectors_;
    ReportedGeometry geometry_;
    bool created_ = false;
};

}  // namespace startup_test
