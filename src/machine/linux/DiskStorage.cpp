/*
 * Sector reads and writes at byte offset lba times kSectorSize on the shared descriptor, looping
 * until every byte has moved because pread and pwrite may transfer less than asked; a write
 * reports success only after fdatasync has flushed its data.
 */
#include "machine/linux/DiskStorage.h"

#include <unistd.h>

namespace machine::linuxhost {

bool DiskStorage::read(uint64_t lba, std::span<uint8_t> out) {
    size_t done = 0;
    while (done < out.size()) {
        const ssize_t n = ::pread(*fd_, out.data() + done, out.size() - done,
                                  static_cast<off_t>(lba * kSectorSize + done));
        // A zero return (end of the device) or an error ends with false instead of spinning on the
        // same offset.
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

bool DiskStorage::write(uint64_t lba, std::span<const uint8_t> in) {
    size_t done = 0;
    while (done < in.size()) {
        const ssize_t n = ::pwrite(*fd_, in.data() + done, in.size() - done,
                                   static_cast<off_t>(lba * kSectorSize + done));
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return ::fdatasync(*fd_) == 0;
}

}  // namespace machine::linuxhost
