/*
 * Serves read-only files from the root of mounted CD units, by drive letter. openFileForReading
 * parses the path, looks up the unit, reads the whole file through readIsoFile and keeps it in
 * memory under a new handle. readFile then copies from that buffer and advances its position, and
 * closeFile drops it. One mutex guards the letter map, the open files and the handle counter, but
 * it is not held while the medium is read.
 */
#include "machine/sim/plug/SimCdFiles.h"

#include <algorithm>

#include "machine/sim/plug/IsoImage.h"

namespace machine::sim {

namespace {

char upperLetter(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

}  // namespace

void SimCdFiles::mount(char letter, std::shared_ptr<SimKey> unit) {
    std::lock_guard lock(mutex_);
    // Letters are stored upper case, so "e" and "E" name the same unit. Mounting again on a letter
    // replaces its unit.
    units_[upperLetter(letter)] = std::move(unit);
}

void SimCdFiles::unmount(char letter) {
    std::lock_guard lock(mutex_);
    units_.erase(upperLetter(letter));
}

Handle SimCdFiles::openFileForReading(const std::string& path) {
    // "E:\name": a file in the root of drive E.
    if (path.size() < 4 || path[1] != ':' || path[2] != '\\') return kInvalidHandle;
    const std::string name = path.substr(3);
    if (name.find('\\') != std::string::npos) return kInvalidHandle;
    std::shared_ptr<SimKey> unit;
    {
        std::lock_guard lock(mutex_);
        const auto found = units_.find(upperLetter(path[0]));
        if (found == units_.end()) return kInvalidHandle;
        // The copied pointer keeps the unit alive through the read, even if it is unmounted in the
        // meantime.
        unit = found->second;
    }
    const auto storage = unit->storage();
    if (!storage || unit->isGone() || !unit->isReady()) return kInvalidHandle;
    auto data = readIsoFile(*storage, unit->settings().sectorCount, name);
    if (!data) return kInvalidHandle;
    std::lock_guard lock(mutex_);
    const Handle handle = nextHandle_++;
    open_[handle] = OpenFile{std::move(*data), 0};
    return handle;
}

bool SimCdFiles::readFile(Handle handle, uint8_t* buffer, uint32_t length, uint32_t* read) {
    uint32_t ignored = 0;
    if (read == nullptr) read = &ignored;
    *read = 0;
    std::lock_guard lock(mutex_);
    const auto found = open_.find(handle);
    if (found == open_.end() || (buffer == nullptr && length > 0)) return false;
    OpenFile& f = found->second;
    // At the end of the file n is 0 and the call still succeeds. A 40-byte file read in 32-byte
    // chunks yields 32, then 8, then 0.
    const size_t n = std::min<size_t>(length, f.data.size() - f.position);
    std::copy_n(f.data.begin() + static_cast<ptrdiff_t>(f.position), n, buffer);
    f.position += n;
    *read = static_cast<uint32_t>(n);
    return true;
}

bool SimCdFiles::closeFile(Handle handle) {
    std::lock_guard lock(mutex_);
    return open_.erase(handle) != 0;
}

size_t SimCdFiles::openHandleCount() const {
    std::lock_guard lock(mutex_);
    return open_.size();
}

}  // namespace machine::sim
