#include <gtest/gtest.h>

#include "FakeMachine.h"
#include "desklib/WindowsKind.h"

using namespace desklib;

TEST(WindowsKind, FromTheVersionRecord) {
    const struct {
        uint32_t platform, major, minor;
        const char* csd;
        WindowsKind kind;
    } rows[] = {
        {0, 3, 10, "", kWindows32s},
        {1, 4, 0, "", kWindows95},
        {1, 4, 0, " C", kWindows95},
        {1, 4, 10, "", kWindows98},
        {1, 4, 10, " A ", kWindows98SE},
        {1, 4, 10, "A", kWindows98},   // the A must be the second character
        {1, 4, 10, " a ", kWindows98},
        {1, 4, 90, " ", kWindowsMe},
        {1, 4, 20, "", kWindowsUnknown},
        {1, 5, 0, "", kWindowsUnknown},
        {2, 3, 51, "", kWindowsNT4},
        {2, 4, 0, "Service Pack 6", kWindowsNT4},
        {2, 5, 0, "Service Pack 2", kWindows2000},
        {2, 5, 1, "", kWindowsXP},
        {2, 5, 2, "", kWindowsUnknown},  // Server 2003
        {2, 6, 0, "", kWindowsUnknown},
        {3, 5, 1, "", kWindowsUnknown},
    };
    for (const auto& r : rows) {
        WithFakeMachine m;
        m->version.platformId = r.platform;
        m->version.major = r.major;
        m->version.minor = r.minor;
        m->version.csdVersion = r.csd;
        EXPECT_EQ(GetWindowsKind(), r.kind)
            << r.platform << " " << r.major << "." << r.minor << " \"" << r.csd << '"';
    }
}

TEST(WindowsKind, FallsBackToTheBasicRecordAndThenToUnknown) {
    WithFakeMachine m;
    m->version = {machine::kPlatformWin9x, 4, 90, 3000, " ", 0, 0};
    m->extendedFails = true;  // Windows Me knows only the basic record
    EXPECT_EQ(GetWindowsKind(), kWindowsMe);
    m->basicFails = true;
    EXPECT_EQ(GetWindowsKind(), kWindowsUnknown);
}
