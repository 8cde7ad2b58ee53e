#pragma once
// Paths of the Linux file tree as the platform's drive paths: a path on a key's mount lies on the
// key's drive ("/media/user/KEY/bin/app" on E: is "E:\bin\app"); every other path lies on C:,
// the root file system ("/usr/bin/app" is "C:\usr\bin\app").
#include <string>
#include <vector>

namespace machine::linuxhost {

struct KeyMount {
    std::string mountPoint;
    char letter = 0;
};

std::string toDrivePath(const std::string& path, const std::vector<KeyMount>& keyMounts);
// The way back; empty for a drive with no mount among keyMounts (or no drive at all).
std::string fromDrivePath(const std::string& drivePath, const std::vector<KeyMount>& keyMounts);

}  // namespace machine::linuxhost
