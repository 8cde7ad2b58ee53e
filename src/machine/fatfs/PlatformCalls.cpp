/*
 * Maps the platform's file calls onto the FAT volume. openRequestOf turns CreateFile's access,
 * share, disposition and attribute arguments into an OpenRequest. systemErrorOf turns a FatResult
 * into a system error code, and succeeded() stores that code as the last error for any result
 * other than Ok.
 */
#include "machine/fatfs/PlatformCalls.h"

#include "machine/LastError.h"
#include "machine/Storage.h"
#include "machine/SystemErrors.h"

namespace machine::fat {

// These are the four attribute bits a caller may set: read-only, hidden, system and archive.
uint8_t changeableAttributes() {
    return kFileAttributeReadOnly | kFileAttributeHidden | kFileAttributeSystem |
           kFileAttributeArchive;
}

bool openRequestOf(uint32_t access, uint32_t share, uint32_t disposition, uint32_t flags,
                   OpenRequest& request) {
    // Only create-always assigns a disposition. Open-existing leaves request.disposition as the
    // caller had it, and any other value fails with an invalid-parameter error.
    if (disposition == kCreateAlways) {
        request.disposition = Disposition::CreateAlways;
    } else if (disposition != kOpenExisting) {
        setLastError(kErrorInvalidParameter);
        return false;
    }
    // Access and share bits other than these are ignored.
    request.read = (access & kGenericRead) != 0;
    request.write = (access & kGenericWrite) != 0;
    request.shareRead = (share & kFileShareRead) != 0;
    request.shareWrite = (share & kFileShareWrite) != 0;
    // Bits of flags outside the four changeable attributes are dropped before the narrowing cast.
    request.attributes = static_cast<uint8_t>(flags & changeableAttributes());
    return true;
}

uint32_t systemErrorOf(FatResult result) {
    switch (result) {
        case FatResult::Ok: return 0;
        case FatResult::NotMounted: return kErrorNotReady;
        case FatResult::NoFileSystem:
        // Both a missing file system and an unsupported one report an unrecognized volume.
        case FatResult::Unsupported: return kErrorUnrecognizedVolume;
        case FatResult::IoError: return kErrorIoDevice;
        case FatResult::CorruptVolume: return kErrorFileCorrupt;
        case FatResult::InvalidName:
        case FatResult::InvalidLabel: return kErrorInvalidName;
        case FatResult::PathNotFound: return kErrorPathNotFound;
        case FatResult::FileNotFound: return kErrorFileNotFound;
        case FatResult::AccessDenied: return kErrorAccessDenied;
        case FatResult::SharingViolation: return kErrorSharingViolation;
        case FatResult::DiskFull: return kErrorDiskFull;
        case FatResult::DirectoryFull: return kErrorCannotMake;
        case FatResult::FileTooLarge: return kErrorFileTooLarge;
        case FatResult::InvalidHandle: return kErrorInvalidHandle;
        case FatResult::LabelTooLong: return kErrorLabelTooLong;
        case FatResult::InvalidArgument: return kErrorInvalidParameter;
    }
    // This is reached only by a value that is none of the enumerators above.
    return kErrorGenFailure;
}

bool succeeded(FatResult result) {
    if (result == FatResult::Ok) return true;
    setLastError(systemErrorOf(result));
    return false;
}

}  // namespace machine::fat
