/*
 * Opens a device path for the calling process with read and write access and shared read and
 * write, skipping the raw-volume check that unprivileged opens face. The handle comes back through
 * an out-parameter; the status is nonzero only for null arguments.
 */
#include "machine/sim/storage/SimDeviceOpenService.h"

#include "machine/sim/storage/SimStorageStack.h"
#include "os/Process.h"

namespace machine::sim {

namespace {
constexpr long kEPointer = static_cast<long>(0x80004003);  // a null argument
}

long SimDeviceOpenService::OpenDevice(const std::u16string& path, uint32_t* handle,
                                      const uint32_t* processId) {
    if (handle == nullptr || processId == nullptr) return kEPointer;
    *handle = 0xFFFFFFFFu;
    std::string narrow;
    for (char16_t c : path) {
        // Only printable ASCII narrows to the char path; a NUL or wider character still returns 0,
        // leaving the handle at 0xFFFFFFFF.
        if (c == 0 || c > 0x7E) return 0;  // no device path holds such a character
        narrow.push_back(static_cast<char>(c));
    }
    // A request for another process is refused the same quiet way.
    if (*processId != static_cast<uint32_t>(os::processId())) return 0;
    const Handle opened =
        stack_.createFilePrivileged(narrow, kGenericRead | kGenericWrite, kFileShareRead | kFileShareWrite);
    if (opened != kInvalidHandle) *handle = static_cast<uint32_t>(opened);
    return 0;
}

}  // namespace machine::sim
