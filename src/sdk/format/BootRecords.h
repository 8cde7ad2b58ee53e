#pragma once
// Filling in the master boot record's partition entry and the boot sector's parameter block from
// the volume geometry. Whatever the records started from, these fields are always rewritten.
#include <cstdint>
#include <ctime>

namespace sdk {

struct VolumeGeometry;

// The one partition entry (CHS values from the geometry), three zero entries and the signature.
void FillMasterBootRecord(uint8_t* mbr, const VolumeGeometry& geometry, bool active);

// builtIn: the boot sector is the template, so its identification fields are ours to set; a
// supplied one keeps its jump, OEM name, media byte, drive number and signature byte.
// label: 11 bytes; a first byte of 0 means no label.
void FillBootSector(uint8_t* bootSector, const VolumeGeometry& geometry, bool builtIn,
                    const uint8_t* label, uint32_t serial);

// The volume serial number: the C library's generator seeded with the low 8 bits of the time.
uint32_t DrawVolumeSerial(std::time_t now);

}  // namespace sdk
