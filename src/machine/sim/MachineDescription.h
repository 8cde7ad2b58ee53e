#pragma once
// What a simulated PC is made of. Everything has a default, so a test names only what matters
// to it; further hardware (drives, volumes, keys, HID interfaces, notifications, shell windows)
// joins as further members with defaults, leaving existing descriptions valid.
#include <optional>
#include <string>
#include <vector>

#include "machine/Registry.h"
#include "machine/RegistryValue.h"
#include "machine/Version.h"
#include "machine/sim/Family.h"
#include "machine/sim/HostBoard.h"
#include "machine/sim/storage/StorageDescription.h"

namespace machine::sim {

// One registry key to create, with one value in it when value is set.
struct RegistryEntry {
    RegKey root = kHKeyLocalMachine;
    std::string path;
    std::string name;
    std::optional<RegistryValue> value;
};

// Version queries that fail on top of what the family itself refuses.
struct VersionFaults {
    bool extendedFails = false;
    bool basicFails = false;
};

// Built by naming the family and then setting what differs (designated initialisers would warn
// about every member left out).
struct MachineDescription {
    MachineDescription(Family f = Family::WinXP) : family(f) {}  // NOLINT: implicit on purpose

    Family family;
    // Replaces the family's version record (for versions no family row has).
    std::optional<OsVersionInfo> version;
    VersionFaults versionFaults;
    // Written after the family's own contents, so an entry here overrides them.
    std::vector<RegistryEntry> registry;
    // HKEY_LOCAL_MACHINE refuses writes, as it does for a user without administrator rights.
    bool localMachineReadOnly = false;
    // Rights, services, libraries and drivers of the storage side.
    StorageDescription storage;
    // The main board's BIOS and ACPI texts, written where the family keeps them; none: the
    // registry holds no such texts (entries above may still add them).
    std::optional<HostBoard> board;
    // GetCommandLineA: the program installed on the PC's own disk, unless a test starts it
    // elsewhere (from a key's drive, say).
    std::string commandLine = "\"C:\\Program Files\\Zuzu Doduzir\\ZuzuDoduzir.exe\"";
};

}  // namespace machine::sim
