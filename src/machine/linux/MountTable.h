#pragma once
// The mounts of this process's namespace (/proc/self/mountinfo): which block device, by its
// device number, is mounted where and with which file system.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace machine::linuxhost {

struct Mount {
    uint32_t major = 0;
    uint32_t minor = 0;
    std::string mountPoint;  // with the kernel's octal escapes undone
    std::string fileSystem;
    std::string source;
};

// The lines of a mountinfo text; malformed lines are skipped.
std::vector<Mount> parseMountInfo(std::string_view text);
// This process's mounts now (empty when they cannot be read).
std::vector<Mount> currentMounts();

}  // namespace machine::linuxhost
