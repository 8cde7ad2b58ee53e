/*
 * Pins how PlatformInfo turns a simulated machine into a platform type constant. Each case builds
 * a MachineDescription, wraps it in a SimMachine and asks DetectPlatformType. withVersion
 * overrides the version record of an XP machine, and withCsdValue adds a CSDVersion value under
 * the NT CurrentVersion key of HKEY_LOCAL_MACHINE. The tables cover family defaults, the Windows
 * 98 SE rule, the Windows 2000 service pack, the fallback between version records and support for
 * interface notifications.
 */
#include <gtest/gtest.h>

#include "machine/sim/FamilyRegistry.h"
#include "machine/sim/SimMachine.h"
#include "sdk/core/PlatformInfo.h"

namespace sdk {
namespace {

using machine::OsVersionInfo;
using machine::RegistryValue;
using machine::sim::Family;
using machine::sim::MachineDescription;
using machine::sim::SimMachine;

// A fresh SimMachine is built for each call, so no state carries over from one detection to the
// next.
uint32_t detect(const MachineDescription& description) {
    SimMachine machine(description);
    return PlatformInfo::DetectPlatformType(machine);
}

MachineDescription withCsdValue(Family family, RegistryValue value) {
    MachineDescription d(family);
    d.registry.push_back({machine::kHKeyLocalMachine, machine::sim::kNtCurrentVersionKey,
                          "CSDVersion", std::move(value)});
    return d;
}

// Only the version record changes and the registry stays XP's, so these cases exercise the record
// alone.
MachineDescription withVersion(uint32_t platform, uint32_t major, uint32_t minor,
                               const char* csd) {
    OsVersionInfo v;
    v.platformId = platform;
    v.major = major;
    v.minor = minor;
    v.csdVersion = csd;
    MachineDescription d(Family::WinXP);
    d.version = v;
    return d;
}

// A Family converts implicitly to a default description. NT 3.51 shares the NT 4 type, and the
// families after XP have no type of their own.
TEST(PlatformType, OneValuePerFamily) {
    const std::pair<Family, uint32_t> rows[] = {
        {Family::Win32s, kPlatformTypeUnknown},
        {Family::Win95, kPlatformTypeUnknown},
        {Family::Win98, kPlatformTypeWin98},
        {Family::Win98SE, kPlatformTypeWin98SE},
        {Family::WinMe, kPlatformTypeWinMe},
        {Family::NT351, kPlatformTypeNT4},
        {Family::NT4, kPlatformTypeNT4},
        {Family::Win2000Sp0, kPlatformTypeWin2000},
        {Family::Win2000Sp1, kPlatformTypeWin2000Sp12},
        {Family::Win2000Sp2, kPlatformTypeWin2000Sp12},
        {Family::Win2000Sp3, kPlatformTypeWin2000},
        {Family::Win2000Sp4, kPlatformTypeWin2000},
        {Family::Win2000NoPack, kPlatformTypeWin2000Sp12},
        {Family::WinXP, kPlatformTypeWinXP},
        {Family::Server2003, kPlatformTypeUnknown},
        {Family::Vista, kPlatformTypeUnknown},
        {Family::Win7, kPlatformTypeUnknown},
    };
    for (const auto& [family, expected] : rows)
        EXPECT_EQ(detect(family), expected) << machine::sim::familyInfo(family).name;
}

TEST(PlatformType, Windows98SecondEditionIsAnAInTheSecondPlace) {
    // At 9x version 4.10 the type is SE only when the second character of the CSD text is an
    // upper-case A: "xA" qualifies, while "A" is too short and " a " is lower case.
    const std::pair<const char*, uint32_t> rows[] = {
        {" A ", kPlatformTypeWin98SE}, {"xA", kPlatformTypeWin98SE}, {"A", kPlatformTypeWin98},
        {" B ", kPlatformTypeWin98},   {"", kPlatformTypeWin98},     {" a ", kPlatformTypeWin98},
    };
    for (const auto& [csd, expected] : rows)
        EXPECT_EQ(detect(withVersion(machine::kPlatformWin9x, 4, 10, csd)), expected)
            << '"' << csd << '"';
    // Minor 90 means Me whatever the CSD text says; minor 11 and platform id 3 match no known
    // branch.
    EXPECT_EQ(detect(withVersion(machine::kPlatformWin9x, 4, 90, " A ")), kPlatformTypeWinMe);
    EXPECT_EQ(detect(withVersion(machine::kPlatformWin9x, 4, 11, "")), kPlatformTypeUnknown);
    EXPECT_EQ(detect(withVersion(3, 5, 1, "")), kPlatformTypeUnknown) << "unknown platform id";
}

TEST(PlatformType, Windows2000ServicePackFromTheRegistry) {
    // The text must start exactly with "Service Pack" followed by a number. Only 1 or 2 selects
    // Sp12, text after the number is ignored, and an overflowing number gives plain Win2000. A
    // value that cannot be read as text gives Sp12, the same as a missing key.
    const std::pair<RegistryValue, uint32_t> rows[] = {
        {RegistryValue::text("Service Pack 1"), kPlatformTypeWin2000Sp12},
        {RegistryValue::text("Service Pack 2"), kPlatformTypeWin2000Sp12},
        {RegistryValue::text("Service Pack 3"), kPlatformTypeWin2000},
        {RegistryValue::text("Service Pack 0"), kPlatformTypeWin2000},
        {RegistryValue::text("Service Pack 12"), kPlatformTypeWin2000},
        {RegistryValue::text("Service Pack 2, v.2195"), kPlatformTypeWin2000Sp12},
        {RegistryValue::text("ServicePack2"), kPlatformTypeWin2000Sp12},  // blanks may be absent
        {RegistryValue::text("Beta 2"), kPlatformTypeUnknown},
        {RegistryValue::text(" Service Pack 2"), kPlatformTypeUnknown},
        {RegistryValue::text("service pack 2"), kPlatformTypeUnknown},
        {RegistryValue::text("Service Pack"), kPlatformTypeUnknown},
        {RegistryValue::text("Service Pack 99999999999999"), kPlatformTypeWin2000},
        {RegistryValue::text(""), kPlatformTypeUnknown},
        {RegistryValue::dword(2), kPlatformTypeWin2000Sp12},  // not text: not readable
    };
    for (const auto& [value, expected] : rows) {
        SCOPED_TRACE(value.asText().value_or("(dword)"));
        EXPECT_EQ(detect(withCsdValue(Family::Win2000Sp3, value)), expected);
    }
}

TEST(PlatformType, Windows2000WithoutItsCurrentVersionKey) {
    // The version record names pack 3, but only the registry counts.
    EXPECT_EQ(detect(Family::Win2000NoPack), kPlatformTypeWin2000Sp12);
    MachineDescription d = withVersion(machine::kPlatformNT, 5, 0, "Service Pack 3");
    d.family = Family::Win32s;  // a family whose registry has no NT CurrentVersion key
    EXPECT_EQ(detect(d), kPlatformTypeWin2000Sp12);
}

TEST(PlatformType, FallsBackToTheBasicRecordAndGivesUpWhenBothFail) {
    // Only the extended record fails at first, so XP must be recognised from the basic record
    // alone.
    MachineDescription xp(Family::WinXP);
    xp.versionFaults.extendedFails = true;
    EXPECT_EQ(detect(xp), kPlatformTypeWinXP);
    xp.versionFaults.basicFails = true;
    EXPECT_EQ(detect(xp), kPlatformTypeUnknown);
    MachineDescription me(Family::WinMe);  // knows only the basic record
    EXPECT_EQ(detect(me), kPlatformTypeWinMe);
    me.versionFaults.basicFails = true;
    EXPECT_EQ(detect(me), kPlatformTypeUnknown);
}

// Win95 detects as unknown yet expects true, so only the three 9x types lack these notifications.
TEST(PlatformType, DeviceInterfaceNotificationsOutsideWindows9x) {
    for (Family f : {Family::Win98, Family::Win98SE, Family::WinMe}) {
        SimMachine m(f);
        EXPECT_FALSE(PlatformInfo(m).SupportsDeviceInterfaceNotifications());
    }
    for (Family f : {Family::Win95, Family::NT4, Family::Win2000Sp2, Family::WinXP}) {
        SimMachine m(f);
        EXPECT_TRUE(PlatformInfo(m).SupportsDeviceInterfaceNotifications());
    }
}

}  // namespace
}  // namespace sdk
