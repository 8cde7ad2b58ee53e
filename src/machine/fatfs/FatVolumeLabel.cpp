// FatVolume: the volume label, kept in the root directory and in the boot sector.
#include <algorithm>
#include <array>
#include <cstring>

#include "machine/fatfs/Directory.h"
#include "machine/fatfs/FatVolume.h"
#include "machine/fatfs/VolumeLabel.h"
#include "os/Clock.h"

namespace machine::fat {

// Reads the label from the root directory's label entry. A volume with no such entry gives Ok and
// an empty string; any other failure is returned with out unchanged.
FatResult FatVolume::label(std::string& out) const {
    std::lock_guard lock(mutex_);
    if (!mounted_) return FatResult::NotMounted;
    SlotRef slot;
    DirEntry entry;
    const FatResult r = Directory::root(io_, layout_).findLabel(slot, entry);
    if (r == FatResult::FileNotFound)
        out.clear();
    else if (r == FatResult::Ok)
        out = decodeLabel(entry.name());
    return r == FatResult::FileNotFound ? FatResult::Ok : r;
}

// The root directory is written first and the boot sector second. An empty label deletes the
// existing entry and puts the boot sector's no-label text in place.
FatResult FatVolume::setLabel(std::string_view utf8) {
    std::lock_guard lock(mutex_);
    if (!mounted_) return FatResult::NotMounted;
    DirName label;
    bool none = false;
    if (const FatResult r = encodeLabel(utf8, label, none); r != FatResult::Ok) return r;
    const Directory root = Directory::root(io_, layout_);
    SlotRef slot;
    DirEntry entry;
    FatResult r = root.findLabel(slot, entry);
    // There is no label entry and the new label is not empty, so a free root slot gets a fresh
    // entry carrying only the volume-label attribute. If findFree fails, the write is skipped and
    // its result is returned below.
    if (r == FatResult::FileNotFound && !none) {
        r = root.findFree(slot);
        entry = DirEntry{};
        entry.setAttributes(attr::kVolumeLabel);
    }
    if (r == FatResult::Ok) {
        if (none) {
            // A first name byte of 0xE5 marks the entry deleted; the rest of the entry is left as
            // it was.
            entry.name()[0] = 0xE5;
        } else {
            std::copy(label.begin(), label.end(), entry.name());
            entry.setModified(dosStampOf(os::wallTime()));
        }
        r = writeEntry(io_, slot, entry);
    }
    // Clearing a label that was never set (FileNotFound with none) still goes on to update the
    // boot sector. Any other failure returns before the boot sector is touched.
    if (r != FatResult::Ok && !(r == FatResult::FileNotFound && none)) return r;
    static constexpr DirName kNoName = {'N', 'O', ' ', 'N', 'A', 'M', 'E', ' ', ' ', ' ', ' '};
    return writeBootLabel(none ? kNoName : label);
}

// Boot sectors without the extended signature have no label field.
FatResult FatVolume::writeBootLabel(const DirName& label) {
    // A layout without the field gives Ok and writes nothing.
    if (!layout_.hasLabelField) return FatResult::Ok;
    // The whole boot sector is read, patched and written back, so every byte outside the label
    // field keeps its value.
    std::array<uint8_t, KeyStorage::kSectorSize> boot;
    if (!io_.read(layout_.volumeStart, boot)) return FatResult::IoError;
    std::memcpy(boot.data() + kBootLabelOffset, label.data(), label.size());
    return io_.write(layout_.volumeStart, boot) ? FatResult::Ok : FatResult::IoError;
}

}  // namespace machine::fat
