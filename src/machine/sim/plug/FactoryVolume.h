#pragma once
// The FAT16 volume a key carries when it leaves the factory: a bare boot sector (no partition
// table), two empty FATs and an empty root directory, with a given volume serial number. Clusters
// are 2 KiB, or larger (up to 32 KiB) where that many would not fit FAT16.
#include <cstdint>

#include "machine/fatfs/KeyStorage.h"

namespace machine::sim {

// False when the medium is too small for FAT16 or a write fails.
bool writeFactoryVolume(KeyStorage& storage, uint32_t sectorCount, uint32_t volumeSerial);

}  // namespace machine::sim
