/*
 * Checks GetWindowsKind against simulated machines. The inputs are each family's standard version
 * record, hand-made records that differ in platform, numbers or service-pack text, and machines
 * whose version records are refused.
 */
#include <gtest/gtest.h>

#include "SimPC.h"
#include "desklib/WindowsKind.h"

using namespace desklib;
using machine::sim::Family;
using machine::sim::MachineDescription;

// NT 3.51 is expected to count as NT4, and every family from Server 2003 on as unknown.
TEST(WindowsKind, OfEveryFamily) {
    const struct {
        Family family;
        WindowsKind kind;
    } rows[] = {
        {Family::Win32s, kWindows32s},       {Family::Win95, kWindows95},
        {Family::Win98, kWindows98},         {Family::Win98SE, kWindows98SE},
        {Family::WinMe, kWindowsMe},         {Family::NT351, kWindowsNT4},
        {Family::NT4, kWindowsNT4},          {Family::Win2000Sp0, kWindows2000},
        {Family::Win2000Sp3, kWindows2000},  {Family::Win2000NoPack, kWindows2000},
        {Family::WinXP, kWindowsXP},         {Family::Server2003, kWindowsUnknown},
        {Family::Vista, kWindowsUnknown},    {Family::Win7, kWindowsUnknown},
    };
    for (const auto& r : rows) {
        SimPC pc(r.family);
        EXPECT_EQ(GetWindowsKind(), r.kind) << machine::sim::familyInfo(r.family).name;
    }
}

// Each row replaces the Win98 record with a platform id, major, minor and service-pack text. Only
// an uppercase A as the second character of that text gives 98SE, so A alone and a lowercase a
// stay plain 98.
TEST(WindowsKind, FromTheVersionRecordsDetails) {
    const struct {
        uint32_t platform, major, minor;
        const char* csd;
        WindowsKind kind;
    } rows[] = {
        {1, 4, 10, " A ", kWindows98SE},
        {1, 4, 10, "", kWindows98},
        {1, 4, 10, "A", kWindows98},  // the A must be the second character
        {1, 4, 10, " a ", kWindows98},
        {1, 4, 0, " C", kWindows95},
        {1, 4, 20, "", kWindowsUnknown},
        {1, 5, 0, "", kWindowsUnknown},
        {2, 5, 2, "", kWindowsUnknown},
        {3, 5, 1, "", kWindowsUnknown},
    };
    for (const auto& r : rows) {
        MachineDescription d(Family::Win98);
        // The trailing fields are zero; only platform, numbers and text vary.
        d.version = machine::OsVersionInfo{r.platform, r.major, r.minor, 0, r.csd, 0, 0};
        SimPC pc(d);
        EXPECT_EQ(GetWindowsKind(), r.kind)
            << r.platform << " " << r.major << "." << r.minor << " \"" << r.csd << '"';
    }
}

TEST(WindowsKind, FallsBackToTheBasicRecordAndThenToUnknown) {
    SimPC me(Family::WinMe);  // Windows Me knows only the basic record
    EXPECT_EQ(GetWindowsKind(), kWindowsMe);
    // With both records refused, nothing is left to tell the kind.
    me->setVersionFaults({true, true});
    EXPECT_EQ(GetWindowsKind(), kWindowsUnknown);
    machine::setCurrent(nullptr);  // the empty machine refuses both
    EXPECT_EQ(GetWindowsKind(), kWindowsUnknown);
}
