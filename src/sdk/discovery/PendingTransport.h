#pragma once
// Stand-ins until the machine's storage services and the access-mode decision are merged;
// this file goes away with that merge.
#include <cstdint>
#include <string>
#include <vector>

namespace sdk::pending {

inline bool HasRawDiskAccess() { return true; }
inline std::vector<std::string> LogicalDriveRoots() { return {}; }
inline uint32_t DriveTypeOf(const std::string&) { return 1; }
constexpr uint32_t kDriveNoRootDir = 1;
constexpr uint32_t kDriveRemovable = 2;
constexpr uint32_t kDriveCdRom = 5;

}  // namespace sdk::pending
