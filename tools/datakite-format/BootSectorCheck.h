#pragma once
// Whether 512 bytes handed to --boot-sector are a FAT boot sector the format can build on. The
// engine keeps the sector's jump, name, media byte, drive number, flags and code and fills in
// the volume's own parameters, so a sector that is no boot sector (a master boot record, a
// file's first bytes) would leave a volume that other systems misread.
#include <cstdint>
#include <span>
#include <string>

namespace dkformat {

// Empty when the sector is one; otherwise what is wrong with it, first fault first:
// - a jump to the boot code at its start (EB xx 90, or E9 xx xx);
// - the signature 55 AA in its last two bytes;
// - a parameter block as a FAT boot sector has it: 512 bytes per sector, a power of two of
//   sectors per cluster up to 128, at least one reserved sector, one or two FATs, a media
//   byte of F0 or F8 to FF, drive number 00 or 80, flags 0 (set flags mark the volume dirty)
//   and the extended boot signature 29 (the engine writes the serial, label and file-system
//   type that it announces).
std::string CheckBootSector(std::span<const uint8_t, 512> sector);

}  // namespace dkformat
