/*
 * Checks the simulated machine: the family table behind it, the version records each family
 * reports, and the registry each family is seeded with. It also checks how a MachineDescription
 * overrides those defaults with registry entries of its own, version faults, a replacement version
 * record or a read-only local machine. readText reads a text value through the registry access
 * helpers and is used by most of the registry checks.
 */
#include <gtest/gtest.h>

#include <set>

#include "machine/RegistryAccess.h"
#include "machine/sim/FamilyRegistry.h"
#include "machine/sim/SimMachine.h"

namespace machine::sim {
namespace {

// Gives nullopt when the read fails. Otherwise it gives asText(), which is itself empty for a
// value that isn't text.
std::optional<std::string> readText(Registry& registry, RegKey root, const std::string& path,
                                    const std::string& name) {
    RegistryValue value;
    if (readRegistryValue(registry, root, path, name, value) != kErrorSuccess) return std::nullopt;
    return value.asText();
}

TEST(FamilyTable, EveryFamilyHasOneRowWithAUniqueName) {
    std::set<std::string_view> names;
    // Walks every enumerator from 0 up to Win7. Each one must have a row naming that same family,
    // a name no other row has, and a name that maps back to it.
    for (int f = 0; f <= static_cast<int>(Family::Win7); ++f) {
        const auto family = static_cast<Family>(f);
        const FamilyInfo& info = familyInfo(family);
        EXPECT_EQ(info.family, family) << "row missing for family " << f;
        EXPECT_TRUE(names.insert(info.name).second) << info.name;
        EXPECT_EQ(familyByName(info.name), family);
    }
    // allFamilies has no rows beyond one per family.
    EXPECT_EQ(allFamilies().size(), names.size());
    // Name lookup accepts a looser spelling such as "98 se", and an unknown name gives nullopt.
    EXPECT_EQ(familyByName("98 se"), Family::Win98SE);
    EXPECT_EQ(familyByName("OS/2"), std::nullopt);
}

// Expected basic record for one family. extended says whether the extended query must succeed.
struct VersionCase {
    Family family;
    uint32_t platform, major, minor;
    const char* csd;
    bool extended;
};

TEST(SimMachine, ReportsTheVersionOfItsFamily) {
    // From this table, the 9x families report csd values of only spaces and letters, such as " A "
    // for 98SE. Win2000NoPack has an empty csd where Sp0 has "Service Pack 0". Only NT4 and later
    // answer the extended query.
    const VersionCase cases[] = {
        {Family::Win32s, kPlatformWin32s, 3, 10, "", false},
        {Family::Win95, kPlatformWin9x, 4, 0, "", false},
        {Family::Win98, kPlatformWin9x, 4, 10, " ", false},
        {Family::Win98SE, kPlatformWin9x, 4, 10, " A ", false},
        {Family::WinMe, kPlatformWin9x, 4, 90, " ", false},
        {Family::NT351, kPlatformNT, 3, 51, "Service Pack 5", false},
        {Family::NT4, kPlatformNT, 4, 0, "Service Pack 6", true},
        {Family::Win2000Sp0, kPlatformNT, 5, 0, "Service Pack 0", true},
        {Family::Win2000Sp3, kPlatformNT, 5, 0, "Service Pack 3", true},
        {Family::Win2000NoPack, kPlatformNT, 5, 0, "", true},
        {Family::WinXP, kPlatformNT, 5, 1, "Service Pack 2", true},
        {Family::Server2003, kPlatformNT, 5, 2, "Service Pack 1", true},
        {Family::Vista, kPlatformNT, 6, 0, "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(familyInfo(c.family).name);
        SimMachine machine(c.family);
        OsVersionInfo basic;
        ASSERT_TRUE(machine.getVersionEx(VersionRecord::Basic, basic));
        EXPECT_EQ(basic.platformId, c.platform);
        EXPECT_EQ(basic.major, c.major);
        EXPECT_EQ(basic.minor, c.minor);
        EXPECT_EQ(basic.csdVersion, c.csd);
        // Even families with a service pack leave the pack number at 0 in the basic record.
        EXPECT_EQ(basic.servicePackMajor, 0) << "the basic record has no pack numbers";
        OsVersionInfo extended;
        EXPECT_EQ(machine.getVersionEx(VersionRecord::Extended, extended), c.extended);
        if (c.extended) {
            EXPECT_EQ(extended.csdVersion, c.csd);
        }
    }
}

TEST(SimMachine, Windows9xBuildNumberCarriesTheVersionInItsHighWord) {
    SimMachine machine(Family::Win98SE);
    OsVersionInfo info;
    ASSERT_TRUE(machine.getVersionEx(VersionRecord::Basic, info));
    // The high word is 0x04 for major 4 and 0x0A for minor 10, and the low word is the build,
    // 2222.
    EXPECT_EQ(info.build >> 16, 0x040Au);
    EXPECT_EQ(info.build & 0xFFFF, 2222u);
}

// For each NT family, CSDVersion must equal the row's csdVersionValue, or be absent when the row
// has none. CurrentVersion is "major.minor", for example "5.1" for 5 and 1.
TEST(SimMachine, NtRegistryHoldsTheServicePackOfTheFamily) {
    for (const FamilyInfo& info : allFamilies()) {
        if (info.version.platformId != kPlatformNT) continue;
        SCOPED_TRACE(info.name);
        SimMachine machine(info.family);
        const auto csd = readText(machine.registry(), kHKeyLocalMachine, kNtCurrentVersionKey,
                                  "CSDVersion");
        const std::optional<std::string> expected =
            info.csdVersionValue ? std::optional<std::string>(*info.csdVersionValue) : std::nullopt;
        EXPECT_EQ(csd, expected);
        const std::string version =
            std::to_string(info.version.major) + "." + std::to_string(info.version.minor);
        EXPECT_EQ(readText(machine.registry(), kHKeyLocalMachine, kNtCurrentVersionKey,
                           "CurrentVersion"),
                  version);
    }
}

TEST(SimMachine, Windows9xRegistryHasItsEnumerationTrees) {
    // 98SE has its sub-version text, the Config Manager\Enum tree under dynamic data, and no NT
    // CurrentVersion key.
    SimMachine se(Family::Win98SE);
    EXPECT_EQ(readText(se.registry(), kHKeyLocalMachine, k9xCurrentVersionKey, "SubVersionNumber"),
              " A ");
    RegKey key = 0;
    ASSERT_EQ(se.registry().openKey(kHKeyDynData, "Config Manager\\Enum", kKeyRead, &key),
              kErrorSuccess);
    se.registry().closeKey(key);
    EXPECT_EQ(se.registry().openKey(kHKeyLocalMachine, kNtCurrentVersionKey, kKeyRead, &key),
              kErrorFileNotFound);
}

TEST(SimMachine, DescriptionEntriesOverrideTheFamilyContents) {
    // The first entry replaces the family's CSDVersion. The entry with nullopt as its value only
    // creates the key. The third adds a multi-string value.
    MachineDescription d(Family::Win2000Sp2);
    d.registry = {
        {kHKeyLocalMachine, kNtCurrentVersionKey, "CSDVersion", RegistryValue::text("Beta 2")},
        {kHKeyLocalMachine, "hardware\\acpi\\dsdt\\GBT___", "", std::nullopt},
        {kHKeyLocalMachine, "hardware\\description\\system", "SystemBiosVersion",
         RegistryValue::multiText({"Award Modular BIOS v6.00PG", "x"})},
    };
    SimMachine machine(d);
    EXPECT_EQ(readText(machine.registry(), kHKeyLocalMachine, kNtCurrentVersionKey, "CSDVersion"),
              "Beta 2");
    RegKey dsdt = 0;
    // Opened by an upper-case path with enumerate-only access. The key created by the description
    // is its first subkey.
    ASSERT_EQ(machine.registry().openKey(kHKeyLocalMachine, "HARDWARE\\ACPI\\DSDT",
                                         kKeyEnumerateSubKeys, &dsdt),
              kErrorSuccess);
    std::string name;
    EXPECT_EQ(machine.registry().enumKey(dsdt, 0, &name), kErrorSuccess);
    EXPECT_EQ(name, "GBT___");
    machine.registry().closeKey(dsdt);
    RegistryValue bios;
    ASSERT_EQ(readRegistryValue(machine.registry(), kHKeyLocalMachine,
                                "hardware\\description\\system", "SystemBiosVersion", bios),
              kErrorSuccess);
    EXPECT_EQ(bios.type, kRegMultiSz);
}

TEST(SimMachine, VersionQueriesFailOnDemand) {
    MachineDescription d(Family::WinXP);
    // Only the extended query fails at first. Then both fail, and empty faults restore both.
    d.versionFaults.extendedFails = true;
    SimMachine machine(d);
    OsVersionInfo info;
    EXPECT_FALSE(machine.getVersionEx(VersionRecord::Extended, info));
    EXPECT_TRUE(machine.getVersionEx(VersionRecord::Basic, info));
    machine.setVersionFaults(VersionFaults{true, true});
    EXPECT_FALSE(machine.getVersionEx(VersionRecord::Basic, info));
    machine.setVersionFaults({});
    EXPECT_TRUE(machine.getVersionEx(VersionRecord::Extended, info));
    // With its extended record restored, WinXP reports pack 2.
    EXPECT_EQ(info.servicePackMajor, 2);
}

TEST(SimMachine, AVersionOfItsOwnReplacesTheFamilyRecord) {
    OsVersionInfo custom;
    // A record of the description's own replaces the family's, so platform 3 comes back exactly as
    // given.
    custom.platformId = 3;
    custom.major = 5;
    custom.csdVersion = std::string(200, 'x');
    MachineDescription d(Family::WinXP);
    d.version = custom;
    SimMachine machine(d);
    OsVersionInfo info;
    ASSERT_TRUE(machine.getVersionEx(VersionRecord::Extended, info));
    EXPECT_EQ(info.platformId, 3u);
    // 200 characters are cut to the 127 the field holds.
    EXPECT_EQ(info.csdVersion.size(), 127u) << "the record's text field holds 127 characters";
}

TEST(SimMachine, LocalMachineCanBeReadOnlyLikeForAnOrdinaryUser) {
    MachineDescription d(Family::WinXP);
    // A read-only local machine denies creating keys there but still reads. The current-user root
    // stays writable.
    d.localMachineReadOnly = true;
    SimMachine machine(d);
    EXPECT_EQ(createRegistryKey(machine.registry(), kHKeyLocalMachine, "SOFTWARE\\Qor"),
              kErrorAccessDenied);
    EXPECT_EQ(createRegistryKey(machine.registry(), kHKeyCurrentUser, "Software\\Qor"),
              kErrorSuccess);
    EXPECT_TRUE(readText(machine.registry(), kHKeyLocalMachine, kNtCurrentVersionKey,
                         "CSDVersion"));
}

}  // namespace
}  // namespace machine::sim
