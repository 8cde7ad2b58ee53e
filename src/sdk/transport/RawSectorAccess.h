#pragma once
// Sector access in raw access mode: READ(10), WRITE(10), MODE SENSE(10) of the flexible disk
// page and READ CAPACITY(10), sent through the process's SCSI executor on the handle given.
// Keeps no state between calls.
#include "sdk/transport/SectorAccess.h"

namespace sdk {

class RawSectorAccess : public SectorAccess {
public:
    uint32_t Write(machine::Handle handle, const uint8_t* buffer, uint32_t lba,
                   uint8_t count) override;
    uint32_t Read(machine::Handle handle, uint8_t* buffer, uint32_t lba, uint8_t count) override;
    uint32_t GetGeometry(machine::Handle handle, uint8_t& sectorsPerTrack, uint16_t& cylinders,
                         uint8_t& heads) override;
    uint32_t GetCapacityKiB(machine::Handle handle) override;
    uint32_t GetSectorCount(machine::Handle handle) override;

private:
    // The last logical block address + 1 (64-bit: the last address may be 0xFFFFFFFF); 0 on
    // failure.
    uint64_t blocks(machine::Handle handle);
};

}  // namespace sdk
