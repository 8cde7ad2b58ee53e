#pragma once
// Outcome of every operation on a simulated key's FAT volume. The machine's file API turns these
// into the error codes of the Windows family it plays; the texts are for logs and test output.
#include <cstdint>

namespace machine::fat {

enum class FatResult : uint8_t {
    Ok,
    NotMounted,     // dismounted, or never mounted
    NoFileSystem,   // no FAT12/FAT16 volume where the partition table or sector 0 points
    Unsupported,    // a FAT the simulation does not serve (FAT32, sectors other than 512 bytes)
    IoError,        // the key's storage failed a read or a write
    CorruptVolume,  // a broken FAT chain (loop, out of range, too short) or directory
    InvalidName,    // not a valid 8.3 name
    PathNotFound,   // a folder on the way does not exist
    FileNotFound,
    AccessDenied,      // read-only, hidden or system file to truncate; a folder; wrong access
    SharingViolation,  // another open of the file does not share with this one
    DiskFull,          // not enough free clusters; nothing was written
    DirectoryFull,     // no free entry in the root directory
    FileTooLarge,      // beyond the 4 GiB - 1 bytes a FAT directory entry can record
    InvalidHandle,
    InvalidLabel,  // a character a label may not hold, or one outside code page 850
    LabelTooLong,  // more than 11 bytes in code page 850
    InvalidArgument,
};

const char* describe(FatResult result);

}  // namespace machine::fat
