#pragma once
// 512-byte sector input and output on an open key, and the key's geometry and capacity.
// One process-wide instance, chosen by the access mode: in raw access mode every request travels
// as a SCSI block command through the platform's executor; in HID-only mode no request reaches
// the key (Write, Read and GetGeometry answer 21, the capacities 0). The format engine sees only
// this interface, so it runs the same against a key or an image.
#include <cstdint>

#include "machine/Handle.h"

namespace sdk {

class SectorAccess {
public:
    static constexpr uint32_t kSectorSize = 512;

    virtual ~SectorAccess() = default;
    // count is at most 255 sectors. Results: 0, 3 when the request failed, 21 without sector access.
    virtual uint32_t Write(machine::Handle handle, const uint8_t* buffer, uint32_t lba,
                           uint8_t count) = 0;
    virtual uint32_t Read(machine::Handle handle, uint8_t* buffer, uint32_t lba, uint8_t count) = 0;
    // From the flexible disk page; outputs untouched on failure.
    virtual uint32_t GetGeometry(machine::Handle handle, uint8_t& sectorsPerTrack,
                                 uint16_t& cylinders, uint8_t& heads) = 0;
    // (last LBA + 1) / 2; 0 on failure.
    virtual uint32_t GetCapacityKiB(machine::Handle handle) = 0;
    // last LBA + 1; 0 on failure.
    virtual uint32_t GetSectorCount(machine::Handle handle) = 0;
};

}  // namespace sdk
