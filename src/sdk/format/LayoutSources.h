#pragma once
// Where the two records of a format start from: the key's own records when the request asks to
// keep them and they pass the checks, else the request's images, else the built-in templates
// carried as resources ("SDKBIN" 1: master boot record loader, "SDKBIN" 2: boot sector).
#include <cstdint>
#include <span>

#include "machine/Handle.h"
#include "sdk/format/OnDiskFields.h"

namespace sdk {

class SectorAccess;

// The loader bytes 0x000-0x1BD of the master boot record template; empty when it is missing.
std::span<const uint8_t> MbrLoaderTemplate();
// The 512-byte boot sector template; empty when it is missing.
std::span<const uint8_t> BootSectorTemplate();

// An entry whose end head is not 0 and whose boot indicator is 0x00 or 0x80.
bool IsReusablePartitionEntry(const uint8_t* mbr);
// A FAT12/FAT16 boot sector ("12" or "16" in its file system type text) carrying boot code.
bool IsReusableBootSector(const uint8_t* bootSector);

// Reads sector 0 and the first partition's first sector into the two 512-byte buffers; true when
// both pass the checks. Any failure leaves the buffers to be overwritten from other sources.
bool ReadReusableLayout(SectorAccess& sectors, machine::Handle handle, uint8_t* mbr,
                        uint8_t* bootSector);

}  // namespace sdk
