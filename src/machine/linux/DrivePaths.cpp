/*
 * Converts between host paths and drive paths. The key mount holding a path has its mount point
 * swapped for the key's letter, and slashes become backslashes. A path under no key mount is on
 * C:, with the whole host path kept.
 */
#include "machine/linux/DrivePaths.h"

#include <algorithm>

#include "machine/Storage.h"

namespace machine::linuxhost {

namespace {

// Whether path lies at or below folder.
bool below(const std::string& path, const std::string& folder) {
    if (folder == "/") return true;
    // The separator check keeps "/media/KEY2" from counting as below "/media/KEY".
    return path.compare(0, folder.size(), folder) == 0 &&
           (path.size() == folder.size() || path[folder.size()] == '/');
}

}  // namespace

std::string toDrivePath(const std::string& path, const std::vector<KeyMount>& keyMounts) {
    const KeyMount* best = nullptr;
    // The longest matching mount point wins, so a key mounted inside another key's tree keeps its
    // own paths.
    for (const KeyMount& m : keyMounts)
        if (below(path, m.mountPoint) && (best == nullptr || m.mountPoint.size() > best->mountPoint.size()))
            best = &m;
    std::string rest = best == nullptr || best->mountPoint == "/" ? path
                                                                  : path.substr(best->mountPoint.size());
    std::replace(rest.begin(), rest.end(), '/', '\\');
    // The mount point itself leaves an empty rest, so "/media/user/KEY" on E: becomes "E:\".
    if (rest.empty() || rest.front() != '\\') rest.insert(rest.begin(), '\\');
    return std::string(1, best == nullptr ? 'C' : best->letter) + ":" + rest;
}

std::string fromDrivePath(const std::string& drivePath, const std::vector<KeyMount>& keyMounts) {
    const int drive = driveIndexOf(drivePath);
    if (drive < 0) return {};
    const char letter = static_cast<char>('A' + drive);
    std::string rest = drivePath.substr(2);
    std::replace(rest.begin(), rest.end(), '\\', '/');
    if (rest.empty()) rest = "/";
    if (letter == 'C') return rest;
    for (const KeyMount& m : keyMounts)
        if (m.letter == letter) return rest == "/" ? m.mountPoint : m.mountPoint + rest;
    return {};
}

}  // namespace machine::linuxhost
