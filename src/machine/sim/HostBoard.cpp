/*
 * Writes a HostBoard's BIOS and ACPI texts into the registry, in the places its family's platform
 * uses, and writes nothing for Win32s.
 */
#include "machine/sim/HostBoard.h"

#include "machine/RegistryAccess.h"

namespace machine::sim {

namespace {

// Pads short IDs to six characters and leaves longer ones whole: "GBT" becomes "GBT   " on 9x and
// "GBT___" on NT.
std::string padded(std::string text, char pad) {
    if (text.size() < 6) text.resize(6, pad);
    return text;
}

void seed9x(Registry& registry, const HostBoard& board) {
    writeRegistryValue(registry, kHKeyLocalMachine, "Enum\\Root\\*PNP0C01\\0000", "BIOSVersion",
                       RegistryValue::text(board.biosVersion));
    if (!board.acpi) return;
    writeRegistryValue(registry, kHKeyLocalMachine, "Enum\\Root\\*PNP0C08\\0000", "OEMID",
                       RegistryValue::text(padded(board.acpiOemId, ' ')));
}

void seedNt(Registry& registry, const FamilyInfo& family, const HostBoard& board) {
    writeRegistryValue(registry, kHKeyLocalMachine, "hardware\\description\\system",
                       "SystemBiosVersion",
                       RegistryValue::multiText({board.biosVersion, "BIOS Date: 04/01/05"}));
    // NT 3.51 and NT 4 (major below 5) get the BIOS text but never a DSDT key, whatever acpi says.
    if (!board.acpi || family.version.major < 5) return;
    const std::string oem =
        board.dsdtKeyName.empty() ? padded(board.acpiOemId, '_') : board.dsdtKeyName;
    // With the default board this creates hardware\acpi\dsdt\SIMPC_\BOARDTBL\1000.
    createRegistryKey(registry, kHKeyLocalMachine,
                      "hardware\\acpi\\dsdt\\" + oem + "\\BOARDTBL\\1000");
}

}  // namespace

void seedHostBoard(Registry& registry, const FamilyInfo& family, const HostBoard& board) {
    switch (family.version.platformId) {
        case kPlatformWin9x: seed9x(registry, board); break;
        case kPlatformNT: seedNt(registry, family, board); break;
        default: break;  // Win32s keeps no board description
    }
}

}  // namespace machine::sim
