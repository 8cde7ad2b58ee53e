#pragma once
// The Windows families a simulated PC can be, with the version record each reports and the
// service-pack text its registry holds. All of it lives in one table (Family.cpp).
#include <optional>
#include <span>
#include <string_view>

#include "machine/Version.h"

namespace machine::sim {

enum class Family {
    Win32s,
    Win95,
    Win98,
    Win98SE,
    WinMe,
    NT351,
    NT4,
    Win2000Sp0,
    Win2000Sp1,
    Win2000Sp2,
    Win2000Sp3,
    Win2000Sp4,
    Win2000NoPack,  // the service-pack value is missing from the registry
    WinXP,
    Server2003,
    Vista,
    Win7,
};

struct FamilyInfo {
    Family family;
    std::string_view name;      // short name for tools and test output: "98 SE", "2000 SP3"
    OsVersionInfo version;      // as the extended record reports it
    bool extendedRecord;        // whether the system knows the extended version record
    // The "CSDVersion" value under the NT CurrentVersion key; none: the value is absent.
    std::optional<std::string_view> csdVersionValue;
    // Windows 9x keep their version as text under the Windows CurrentVersion key.
    std::string_view versionNumberText;  // "VersionNumber", 9x only
    std::string_view subVersionText;     // "SubVersionNumber", 9x only
};

std::span<const FamilyInfo> allFamilies();
const FamilyInfo& familyInfo(Family family);
// Looks a family up by its short name, without regard to case.
std::optional<Family> familyByName(std::string_view name);

}  // namespace machine::sim
