/*
 * Supplies the starting bytes for the two records: built-in templates looked up as resources and
 * trimmed to what the formatter copies, or the key's own master boot record and boot sector, read
 * back and kept only when they pass the checks.
 */
#include "sdk/format/LayoutSources.h"

#include <string_view>

#include "os/Resources.h"
#include "sdk/format/LittleEndian.h"
#include "sdk/transport/SectorAccess.h"

namespace sdk {
namespace {

constexpr char kResourceType[] = "SDKBIN";
constexpr uint32_t kMbrTemplateId = 1;
constexpr uint32_t kBootSectorTemplateId = 2;

}  // namespace

std::span<const uint8_t> MbrLoaderTemplate() {
    const auto data = os::findResource(kResourceType, kMbrTemplateId);
    // A resource shorter than the loader area counts as missing; returning only the loader part
    // keeps the copy clear of the partition table.
    if (data.size() < record::kPartitionEntry) return {};
    return data.first(record::kPartitionEntry);
}

std::span<const uint8_t> BootSectorTemplate() {
    const auto data = os::findResource(kResourceType, kBootSectorTemplateId);
    if (data.size() < SectorAccess::kSectorSize) return {};
    return data.first(SectorAccess::kSectorSize);
}

bool IsReusablePartitionEntry(const uint8_t* mbr) {
    const uint8_t* entry = mbr + record::kPartitionEntry;
    const uint8_t indicator = entry[record::entry::kBootIndicator];
    // Only the first of the four partition entries is checked.
    return entry[record::entry::kEndHead] != 0 && (indicator == 0x00 || indicator == 0x80);
}

bool IsReusableBootSector(const uint8_t* bootSector) {
    // The type text runs on past its 8 bytes up to the first zero byte, but never past the
    // sector.
    const char* text = reinterpret_cast<const char*>(bootSector + record::boot::kFileSystemType);
    std::string_view type(text, SectorAccess::kSectorSize - record::boot::kFileSystemType);
    type = type.substr(0, type.find('\0'));
    // A type text of "FAT16" or "FAT12" passes; "FAT32" holds neither and fails.
    if (type.find("16") == std::string_view::npos && type.find("12") == std::string_view::npos) {
        return false;
    }
    const uint8_t* code = bootSector + record::boot::kBootCode;
    // Boot code that starts with three zero bytes counts as none.
    return code[0] != 0 || code[1] != 0 || code[2] != 0;
}

bool ReadReusableLayout(SectorAccess& sectors, machine::Handle handle, uint8_t* mbr,
                        uint8_t* bootSector) {
    // The entry is checked before its first-sector field picks which sector to read as the boot
    // sector.
    if (sectors.Read(handle, mbr, 0, 1) != 0 || !IsReusablePartitionEntry(mbr)) return false;
    const uint32_t first = le::get32(mbr + record::kPartitionEntry + record::entry::kFirstSector);
    return sectors.Read(handle, bootSector, first, 1) == 0 && IsReusableBootSector(bootSector);
}

}  // namespace sdk
