/*
 * Builds the drive-string list from the getLogicalDrives mask, gives writeFile and the status and
 * label calls bodies that fail with kErrorInvalidFunction, and holds free helpers for drive roots
 * and control-code access.
 */
#include "machine/Storage.h"

#include <cstring>

#include "machine/LastError.h"
#include "machine/SystemErrors.h"

namespace machine {

uint32_t Storage::getLogicalDriveStrings(uint32_t length, char* buffer) {
    std::string texts;
    const uint32_t drives = getLogicalDrives();
    for (unsigned i = 0; i < 26; ++i) {
        if (drives >> i & 1u) {
            texts += driveRoot(i);
            texts.push_back('\0');
        }
    }
    const auto written = static_cast<uint32_t>(texts.size());
    // With drives C and E, texts is "C:\", zero, "E:\", zero (8 bytes): a null buffer or a length
    // below 9 returns 9; otherwise 8 is returned after the final zero is added.
    if (buffer == nullptr || length < written + 1) return written + 1;
    std::memcpy(buffer, texts.data(), texts.size());
    buffer[written] = '\0';
    return written;
}

namespace {

bool notOffered() {
    setLastError(kErrorInvalidFunction);
    return false;
}

}  // namespace

bool Storage::writeFile(Handle, const void*, uint32_t, uint32_t* written) {
    // written is cleared before the failure, so callers never read a stale count.
    if (written != nullptr) *written = 0;
    return notOffered();
}

bool Storage::getFileStatus(Handle, FileStatus&) { return notOffered(); }

bool Storage::setFileStatus(const std::string&, const FileStatus&) { return notOffered(); }

bool Storage::setVolumeLabel(const std::string&, const std::string&) { return notOffered(); }

bool controlAccessAllowed(uint32_t code, uint32_t access) {
    // kIoctlScsiPassThrough gives needs 3, so both kGenericRead and kGenericWrite are required;
    // kFsctlLockVolume gives 0, and any access passes.
    const uint32_t needs = code >> 14 & 3u;
    return !((needs & 1u) && !(access & kGenericRead)) && !((needs & 2u) && !(access & kGenericWrite));
}

std::string driveRoot(unsigned index) {
    return {static_cast<char>('A' + index), ':', '\\'};
}

int driveIndexOf(const std::string& path) {
    if (path.size() < 2 || path[1] != ':') return -1;
    const char c = path[0];
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a';
    return -1;
}

}  // namespace machine
