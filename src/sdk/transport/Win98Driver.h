#pragma once
// The Windows 98 USB storage driver of the key maker's devices: where the registry names its
// file, and whether its version executes commands on a given logical unit (6.0.1873.1 and later).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace machine {
class Machine;
class Registry;
}  // namespace machine

namespace sdk {

// Parses "a.b.c.d" as "%d.%d.%d.%d"; fewer than four numbers means not supported.
bool DriverVersionSupportsLun(std::string_view versionText);

// Parses a "MatchingDeviceId" as "USB\VID_%X&PID_%X"; false unless both numbers are there.
bool ParseUsbMatchingId(std::string_view text, uint32_t& vendorId, uint32_t& productId);

// The "NTMPDriver" of the first USB driver class entry, having all its values, whose
// "MatchingDeviceId" names vendorId.
std::optional<std::string> FindWin98DriverFile(machine::Registry& registry, uint32_t vendorId);

// The file version of the file at path as "a.b.c.d"; none when it has no version record.
std::optional<std::string> ReadFileVersionText(machine::Machine& machine, const std::string& path);

// The whole rule on a machine: the driver of the key maker found, its file read from the system
// directory, its version accepted.
bool InstalledDriverSupportsLun(machine::Machine& machine);

}  // namespace sdk
