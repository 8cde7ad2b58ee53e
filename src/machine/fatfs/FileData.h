#pragma once
// A file's bytes in its clusters: copies between a buffer and the data at an offset of the file.
// The caller has made sure that the chain covers offset + size bytes.
#include <cstdint>
#include <span>
#include <vector>

#include "machine/fatfs/FatLayout.h"
#include "machine/fatfs/FatResult.h"
#include "machine/fatfs/VolumeSectors.h"

namespace machine::fat {

FatResult readFileData(const VolumeSectors& io, const FatLayout& layout,
                       const std::vector<uint32_t>& chain, uint32_t offset, std::span<uint8_t> out);

// Sectors only partly covered keep their other bytes.
FatResult writeFileData(const VolumeSectors& io, const FatLayout& layout,
                        const std::vector<uint32_t>& chain, uint32_t offset,
                        std::span<const uint8_t> in);

// Writes length zero bytes at offset.
FatResult zeroFileData(const VolumeSectors& io, const FatLayout& layout,
                       const std::vector<uint32_t>& chain, uint32_t offset, uint32_t length);

}  // namespace machine::fat
