/*
 * Seeds a fresh registry with what every PC of a family has. A few keys common to all come first,
 * then the version texts and device trees of the 9x or NT line, chosen by the record's platform
 * ID. SimMachine calls this before its other registry writes, so those can override what is
 * written here.
 */
#include "machine/sim/FamilyRegistry.h"

#include <string>

#include "machine/RegistryAccess.h"

namespace machine::sim {

namespace {

void seedCommon(Registry& registry) {
    createRegistryKey(registry, kHKeyLocalMachine, "SOFTWARE");
    createRegistryKey(registry, kHKeyLocalMachine, "hardware\\description\\system");
    createRegistryKey(registry, kHKeyCurrentUser, "Software");
}

// Windows 9x: version texts, the device enumeration trees and the dynamic data root.
void seed9x(Registry& registry, const FamilyInfo& family) {
    // The texts come straight from the table with their spaces kept, e.g. "4.10.2222" and " A "
    // for 98 SE.
    writeRegistryValue(registry, kHKeyLocalMachine, k9xCurrentVersionKey, "VersionNumber",
                       RegistryValue::text(family.versionNumberText));
    writeRegistryValue(registry, kHKeyLocalMachine, k9xCurrentVersionKey, "SubVersionNumber",
                       RegistryValue::text(family.subVersionText));
    createRegistryKey(registry, kHKeyLocalMachine, "Enum\\SCSI");
    createRegistryKey(registry, kHKeyLocalMachine, "Enum\\USB");
    createRegistryKey(registry, kHKeyLocalMachine, "System\\CurrentControlSet\\Services\\Class\\USB");
    createRegistryKey(registry, kHKeyDynData, "Config Manager\\Enum");
}

void seedNt(Registry& registry, const FamilyInfo& family) {
    const auto& v = family.version;
    // Built from the record rather than stored: XP's 5 and 1 give "5.1", and its build 2600 gives
    // "2600".
    const std::string version = std::to_string(v.major) + "." + std::to_string(v.minor);
    writeRegistryValue(registry, kHKeyLocalMachine, kNtCurrentVersionKey, "CurrentVersion",
                       RegistryValue::text(version));
    writeRegistryValue(registry, kHKeyLocalMachine, kNtCurrentVersionKey, "CurrentBuildNumber",
                       RegistryValue::text(std::to_string(v.build)));
    // Among the NT rows, only 2000 without a pack and Vista lack the value; 2000 SP0 still gets
    // "Service Pack 0".
    if (family.csdVersionValue) {
        writeRegistryValue(registry, kHKeyLocalMachine, kNtCurrentVersionKey, "CSDVersion",
                           RegistryValue::text(*family.csdVersionValue));
    }
    createRegistryKey(registry, kHKeyLocalMachine, "SYSTEM\\CurrentControlSet\\Enum\\USBSTOR");
    createRegistryKey(registry, kHKeyLocalMachine, "hardware\\acpi");
}

}  // namespace

void seedFamilyRegistry(Registry& registry, const FamilyInfo& family) {
    // The common keys go in first for every platform; Win32s gets nothing more.
    seedCommon(registry);
    switch (family.version.platformId) {
        case kPlatformWin9x: seed9x(registry, family); break;
        case kPlatformNT: seedNt(registry, family); break;
        default: break;  // Win32s keeps no registry of interest
    }
}

}  // namespace machine::sim
