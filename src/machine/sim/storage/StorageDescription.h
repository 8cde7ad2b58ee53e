#pragma once
// What the storage side of a simulated PC is like beyond its family: the user's rights, the
// services and libraries installed, the Windows 98 USB storage driver.
#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace machine::sim {

// The USB storage driver a Windows 9x PC has installed for keys of the key maker.
struct Win98DriverDescription {
    bool installed = true;
    std::string fileName = "UFDSTOR.SYS";  // in the system directory
    // The driver file's version; none: the file carries no version record.
    std::optional<std::array<uint16_t, 4>> fileVersion = std::array<uint16_t, 4>{6, 0, 1873, 1};
    // Whether the driver executes commands on a given logical unit (function 2).
    bool executesOnLun = true;
};

struct StorageDescription {
    // Whether the user may open volumes ("\\.\C:") for reading and writing: on the NT family
    // only an administrator may. The 9x family has no such rights and always lets it.
    bool rawVolumeOpenAllowed = true;
    // Whether the privileged device-open service is installed and answers.
    bool deviceOpenService = false;
    // Whether the ASPI library is installed; none: as the family ships it (Windows Me only).
    std::optional<bool> aspiLibrary;
    Win98DriverDescription win98Driver;
    // The process's current directory at start.
    std::string currentDirectory = "C:\\";
};

}  // namespace machine::sim
