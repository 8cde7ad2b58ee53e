/*
 * Reads the MBR at sector 0, takes the first partition entry's start and length, then reads that
 * partition's boot sector and builds one line from it. The type, sectors per cluster and label are
 * read at the FAT12/FAT16 boot sector offsets.
 */
#include "VolumeSummary.h"

#include <array>
#include <cstdint>

#include "machine/fatfs/KeyStorage.h"
#include "sdk/format/LittleEndian.h"

namespace dkformat {

std::string DescribeVolume(machine::KeyStorage& storage) {
    std::array<uint8_t, 512> mbr{};
    std::array<uint8_t, 512> boot{};
    // Either failed read returns a note in parentheses rather than a partial summary.
    if (!storage.read(0, mbr)) return "(the records cannot be read back)";
    const uint32_t start = sdk::le::get32(mbr.data() + 0x1BE + 8);
    const uint32_t sectors = sdk::le::get32(mbr.data() + 0x1BE + 12);
    if (!storage.read(start, boot)) return "(the boot sector cannot be read back)";

    std::string type(reinterpret_cast<const char*>(boot.data() + 0x36), 8);
    // An all-blank field gives npos, and npos + 1 wraps to 0, so the type becomes empty.
    type.erase(type.find_last_not_of(' ') + 1);
    std::string label;
    for (size_t i = 0x2B; i < 0x2B + 11 && boot[i] != 0; ++i) label += static_cast<char>(boot[i]);
    // Zero-padded as the engine writes it, blank-padded as the system's label step writes it.
    label.erase(label.find_last_not_of(' ') + 1);
    return type + ", " + std::to_string(sectors) + " sectors from sector " +
           std::to_string(start) + ", " + std::to_string(boot[0x0D]) +
           " sectors per cluster, " + (label.empty() ? "no label" : "label " + label);
}

}  // namespace dkformat
