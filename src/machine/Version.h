#pragma once
// The operating-system version record that the program reads (the GetVersionEx record).
#include <cstdint>
#include <string>

namespace machine {

constexpr uint32_t kPlatformWin32s = 0;
constexpr uint32_t kPlatformWin9x = 1;   // Windows 95, 98, 98 SE, Me
constexpr uint32_t kPlatformNT = 2;      // NT 4, 2000, XP and later

struct OsVersionInfo {
    uint32_t platformId = 0;
    uint32_t major = 0;
    uint32_t minor = 0;
    uint32_t build = 0;
    std::string csdVersion;           // service-pack text, at most 127 characters
    // Only in the extended record:
    uint16_t servicePackMajor = 0;
    uint16_t servicePackMinor = 0;
};

// Which record a caller asks for: the extended one (156 bytes) or the basic one (148 bytes).
enum class VersionRecord { Basic, Extended };

}  // namespace machine
