#pragma once
// The PC's main board as its registry describes it: the BIOS version text and the ACPI OEM ID
// of its tables. Each Windows family shows them in its own place (HostBoard.cpp).
#include <string>

#include "machine/Registry.h"
#include "machine/sim/Family.h"

namespace machine::sim {

struct HostBoard {
    std::string biosVersion = "SimPC BIOS v1.02";  // the first text where it is a multi-string
    // Up to 6 characters; the families pad it to 6 (with blanks in OEMID on 9x, with
    // underscores in the DSDT key name on the NT family).
    std::string acpiOemId = "SIMPC";
    // The NT family's first subkey of hardware\acpi\dsdt when it is not the padded OEM ID
    // (some boards name it after the table instead).
    std::string dsdtKeyName;
    // Whether the board has ACPI tables at all (NT 4 and older never show them).
    bool acpi = true;

    // The board family whose BIOS needs the 6-head, 32-sector geometry to start from a key.
    static HostBoard awardGbt() { return {"Award Modular BIOS v6.00PG", "GBT", "", true}; }
};

// Windows 9x: "BIOSVersion" under Enum\Root\*PNP0C01\0000 and "OEMID" under
// Enum\Root\*PNP0C08\0000. The NT family: "SystemBiosVersion" (a multi-string whose first text
// is the BIOS version) under hardware\description\system, and the DSDT under hardware\acpi\dsdt.
void seedHostBoard(Registry& registry, const FamilyInfo& family, const HostBoard& board);

}  // namespace machine::sim
