/*
 * Maps the machine's version information onto the WindowsKind values. It tries the extended
 * record, then the basic one, and chooses by platform id. 9x versions are split by minor version
 * and NT versions by major and minor version.
 */
#include "desklib/WindowsKind.h"

#include "machine/Machine.h"

namespace desklib {
namespace {

WindowsKind windows9x(const machine::OsVersionInfo& v) {
    if (v.major != 4) return kWindowsUnknown;
    switch (v.minor) {
        case 0: return kWindows95;
        // Second Edition says so with an "A" as the second character of its service-pack text.
        case 10:
            // For example, a service-pack text of " A" gives 98 SE, while an empty or
            // one-character text gives 98.
            return v.csdVersion.size() > 1 && v.csdVersion[1] == 'A' ? kWindows98SE
                                                                       : kWindows98;
        case 90: return kWindowsMe;
        default: return kWindowsUnknown;
    }
}

WindowsKind windowsNT(const machine::OsVersionInfo& v) {
    // Any major version of 4 or less, 3 for example, counts as NT 4.
    if (v.major <= 4) return kWindowsNT4;
    if (v.major != 5) return kWindowsUnknown;
    if (v.minor == 0) return kWindows2000;
    if (v.minor == 1) return kWindowsXP;
    return kWindowsUnknown;
}

}  // namespace

WindowsKind GetWindowsKind() {
    machine::Machine& m = machine::current();
    machine::OsVersionInfo v;
    // The basic record is asked for only when the extended one is refused.
    if (!m.getVersionEx(machine::VersionRecord::Extended, v) &&
        !m.getVersionEx(machine::VersionRecord::Basic, v)) {
        return kWindowsUnknown;
    }
    switch (v.platformId) {
        case machine::kPlatformWin32s: return kWindows32s;
        case machine::kPlatformWin9x: return windows9x(v);
        case machine::kPlatformNT: return windowsNT(v);
        default: return kWindowsUnknown;
    }
}

}  // namespace desklib
