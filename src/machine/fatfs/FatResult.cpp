/*
 * Turns each FatResult into a fixed English phrase for logs and test output. The texts are string
 * literals, so a caller may keep the returned pointer as long as it likes and never frees it.
 */
#include "machine/fatfs/FatResult.h"

namespace machine::fat {

const char* describe(FatResult result) {
    // Every enumerator has its own case that returns at once, so control leaves the switch only
    // for a value outside the named results.
    switch (result) {
        case FatResult::Ok: return "success";
        case FatResult::NotMounted: return "the volume is not mounted";
        case FatResult::NoFileSystem: return "no FAT12 or FAT16 volume found";
        case FatResult::Unsupported: return "a FAT volume of a kind not served";
        case FatResult::IoError: return "the key's storage failed";
        case FatResult::CorruptVolume: return "the volume's FAT or directory is corrupt";
        case FatResult::InvalidName: return "not a valid 8.3 file name";
        case FatResult::PathNotFound: return "a folder of the path does not exist";
        case FatResult::FileNotFound: return "no such file";
        case FatResult::AccessDenied: return "access denied";
        case FatResult::SharingViolation: return "the file is open elsewhere without sharing";
        case FatResult::DiskFull: return "not enough free space on the volume";
        case FatResult::DirectoryFull: return "the root directory has no free entry";
        case FatResult::FileTooLarge: return "a FAT file holds at most 4 GiB - 1 bytes";
        case FatResult::InvalidHandle: return "not an open file of this volume";
        case FatResult::InvalidLabel: return "the label holds a character a label may not hold";
        case FatResult::LabelTooLong: return "the label is longer than 11 characters";
        case FatResult::InvalidArgument: return "invalid argument";
    }
    // Reached only for a value that names no enumerator, for example a byte cast to FatResult.
    return "unknown result";
}

}  // namespace machine::fat
