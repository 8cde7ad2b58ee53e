/*
 * Keeps a map from lowercased path to an optional version record, guarded by one mutex. canOpen
 * and read look in this map first and fall back to the local file-system lookup only when the path
 * has no entry. An entry added without a record still counts as openable, and read then returns
 * none without asking the real file system.
 */
#include "machine/sim/shell/SimFileVersions.h"

#include <cctype>

namespace machine::sim {

std::string SimFileVersions::key(const std::string& path) {
    std::string k = path;
    // Casts through unsigned char so bytes above 0x7F never reach tolower as negative values.
    // "E:\Setup.EXE" and "e:\setup.exe" both become one key.
    for (char& c : k) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return k;
}

void SimFileVersions::addFile(const std::string& path, std::optional<FileVersionResource> record) {
    std::lock_guard lock(mutex_);
    // A second addFile for the same path, in any letter case, replaces the earlier record.
    files_[key(path)] = std::move(record);
}

void SimFileVersions::removeFile(const std::string& path) {
    std::lock_guard lock(mutex_);
    files_.erase(key(path));
}

bool SimFileVersions::canOpen(const std::string& path) {
    {
        std::lock_guard lock(mutex_);
        if (files_.count(key(path)) != 0) return true;
    }
    // The local lookup runs after the scoped lock is released, so the real file-system check never
    // holds the simulated map's mutex.
    return local_.canOpen(path);
}

std::optional<FileVersionResource> SimFileVersions::read(const std::string& path) {
    {
        std::lock_guard lock(mutex_);
        const auto it = files_.find(key(path));
        if (it != files_.end()) return it->second;
    }
    return local_.read(path);
}

FileVersionResource SimFileVersions::record(std::array<uint16_t, 4> fileVersion,
                                            std::array<uint16_t, 4> productVersion,
                                            std::map<std::string, std::string> strings,
                                            uint16_t language, uint16_t codePage) {
    FileVersionResource r;
    r.fileVersion = fileVersion;
    r.productVersion = productVersion;
    r.stringTables.push_back({language, codePage, std::move(strings)});
    return r;
}

}  // namespace machine::sim
