/*
 * Backs the key's sectors with a file descriptor the object owns and closes in its destructor.
 * open creates or opens the image and extends it sparsely. read and write loop pread or pwrite at
 * lba × kSectorSize until the whole span is moved. allocatedBytes reports the blocks the file
 * system has actually given the file.
 */
#include "machine/sim/key/ImageFileStorage.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace machine::sim {

namespace {

std::string describe(const char* what, const std::filesystem::path& path) {
    return std::string(what) + " " + path.string() + ": " + std::strerror(errno);
}

}  // namespace

std::unique_ptr<ImageFileStorage> ImageFileStorage::open(const std::filesystem::path& path,
                                                         uint64_t sectorCount,
                                                         std::string& error) {
    // O_CLOEXEC keeps the descriptor from passing into processes started through exec.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = describe("cannot open", path);
        return nullptr;
    }
    // The descriptor is wrapped before fstat, so each later failure path closes it through the
    // destructor.
    std::unique_ptr<ImageFileStorage> storage(new ImageFileStorage(fd, path));
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        error = describe("cannot stat", path);
        return nullptr;
    }
    // Worked case: 2048 sectors of 512 bytes want a file of 1048576 bytes.
    const uint64_t wanted = sectorCount * kSectorSize;
    // Growing with ftruncate leaves a hole: no blocks are written for the new length.
    if (static_cast<uint64_t>(st.st_size) < wanted &&
        ::ftruncate(fd, static_cast<off_t>(wanted)) != 0) {
        error = describe("cannot extend", path);
        return nullptr;
    }
    return storage;
}

ImageFileStorage::ImageFileStorage(int fd, std::filesystem::path path)
    : fd_(fd), path_(std::move(path)) {}

ImageFileStorage::~ImageFileStorage() { ::close(fd_); }

bool ImageFileStorage::read(uint64_t lba, std::span<uint8_t> out) {
    off_t offset = static_cast<off_t>(lba * kSectorSize);
    size_t done = 0;
    while (done < out.size()) {
        const ssize_t n = ::pread(fd_, out.data() + done, out.size() - done, offset);
        // A read interrupted by a signal is retried.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) {
            // Past the end of a file shorter than the key (truncated behind our back): zeros.
            std::memset(out.data() + done, 0, out.size() - done);
            return true;
        }
        done += static_cast<size_t>(n);
        // A short read advances and asks for the remainder.
        offset += n;
    }
    return true;
}

bool ImageFileStorage::write(uint64_t lba, std::span<const uint8_t> in) {
    off_t offset = static_cast<off_t>(lba * kSectorSize);
    size_t done = 0;
    while (done < in.size()) {
        const ssize_t n = ::pwrite(fd_, in.data() + done, in.size() - done, offset);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // writeError_ is atomic so another thread can read it while writes go on.
            writeError_ = n < 0 ? errno : ENOSPC;  // a write of nothing: no room left
            return false;
        }
        done += static_cast<size_t>(n);
        offset += n;
    }
    return true;
}

uint64_t ImageFileStorage::allocatedBytes() const {
    struct stat st {};
    if (::fstat(fd_, &st) != 0) return 0;
    // st_blocks counts the blocks actually allocated, so unwritten holes of a sparse image add
    // nothing.
    return static_cast<uint64_t>(st.st_blocks) * 512;  // st_blocks counts 512-byte units
}

}  // namespace machine::sim
