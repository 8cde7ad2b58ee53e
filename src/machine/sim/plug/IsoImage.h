#pragma once
// A small ISO 9660 volume as a key's CD-ROM partition carries it: a primary volume descriptor
// at 2048-byte block 16, a root directory of plain files, and their data. Written to and read
// from a key's 512-byte sectors (block n is sectors 4n to 4n+3).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "machine/fatfs/KeyStorage.h"

namespace machine::sim {

struct IsoFile {
    std::string name;  // as the directory lists it, without version ("SERIAL")
    std::vector<uint8_t> data;
};

// The image, a whole number of 2048-byte blocks.
std::vector<uint8_t> buildIsoImage(const std::string& label, const std::vector<IsoFile>& files);
// Its size in 512-byte sectors.
uint32_t isoSectorCount(const std::vector<uint8_t>& image);
bool writeIsoImage(KeyStorage& storage, const std::vector<uint8_t>& image);

// A file of the root directory, its name compared without regard to case and version; none
// when the medium holds no such volume or file.
std::optional<std::vector<uint8_t>> readIsoFile(KeyStorage& storage, uint64_t sectorCount,
                                                const std::string& name);

}  // namespace machine::sim
