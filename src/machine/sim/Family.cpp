/*
 * Holds the one static table of the seventeen Windows families and answers lookups on it. table()
 * builds the rows on its first call from the record and build9x helpers. allFamilies hands out the
 * whole table, familyInfo finds a row by enumerator and familyByName finds one by short name. Each
 * lookup scans the rows in order, so the first match wins.
 */
#include "machine/sim/Family.h"

#include <algorithm>
#include <array>

namespace machine::sim {

namespace {

// Windows 9x report the version in the high word of the build number as well.
constexpr uint32_t build9x(uint32_t major, uint32_t minor, uint32_t build) {
    // The major version goes in the top byte and the minor in the next one. For example,
    // build9x(4, 10, 1998) gives 0x04000000 | 0x000A0000 | 0x07CE = 0x040A07CE.
    return major << 24 | minor << 16 | build;
}

// Fills a version record from one row's columns; servicePackMinor is not set here.
OsVersionInfo record(uint32_t platform, uint32_t major, uint32_t minor, uint32_t build,
                     std::string_view csd, uint16_t spMajor = 0) {
    OsVersionInfo v;
    v.platformId = platform;
    v.major = major;
    v.minor = minor;
    v.build = build;
    v.csdVersion = std::string(csd);
    v.servicePackMajor = spMajor;
    return v;
}

// After the record, the columns are: whether the extended record is known, the CSDVersion registry
// text ({} when the value is absent), then the 9x VersionNumber and SubVersionNumber texts.
const std::array<FamilyInfo, 17>& table() {
    using F = Family;
    // The two Windows 2000 rows without a pack differ: SP0 reports and stores "Service Pack 0",
    // while the no-pack row has an empty record text and no registry value at all.
    static const std::array<FamilyInfo, 17> families{{
        {F::Win32s, "Win32s", record(kPlatformWin32s, 3, 10, 0, ""), false, {}, {}, {}},
        {F::Win95, "95", record(kPlatformWin9x, 4, 0, build9x(4, 0, 950), ""), false, {},
         "4.00.950", ""},
        {F::Win98, "98", record(kPlatformWin9x, 4, 10, build9x(4, 10, 1998), " "), false, {},
         "4.10.1998", " "},
        {F::Win98SE, "98 SE", record(kPlatformWin9x, 4, 10, build9x(4, 10, 2222), " A "), false,
         {}, "4.10.2222", " A "},
        {F::WinMe, "Me", record(kPlatformWin9x, 4, 90, build9x(4, 90, 3000), " "), false, {},
         "4.90.3000", " "},
        {F::NT351, "NT 3.51", record(kPlatformNT, 3, 51, 1057, "Service Pack 5", 5), false,
         "Service Pack 5", {}, {}},
        {F::NT4, "NT 4", record(kPlatformNT, 4, 0, 1381, "Service Pack 6", 6), true,
         "Service Pack 6", {}, {}},
        {F::Win2000Sp0, "2000 SP0", record(kPlatformNT, 5, 0, 2195, "Service Pack 0", 0), true,
         "Service Pack 0", {}, {}},
        {F::Win2000Sp1, "2000 SP1", record(kPlatformNT, 5, 0, 2195, "Service Pack 1", 1), true,
         "Service Pack 1", {}, {}},
        {F::Win2000Sp2, "2000 SP2", record(kPlatformNT, 5, 0, 2195, "Service Pack 2", 2), true,
         "Service Pack 2", {}, {}},
        {F::Win2000Sp3, "2000 SP3", record(kPlatformNT, 5, 0, 2195, "Service Pack 3", 3), true,
         "Service Pack 3", {}, {}},
        {F::Win2000Sp4, "2000 SP4", record(kPlatformNT, 5, 0, 2195, "Service Pack 4", 4), true,
         "Service Pack 4", {}, {}},
        {F::Win2000NoPack, "2000 no pack", record(kPlatformNT, 5, 0, 2195, ""), true, {}, {}, {}},
        {F::WinXP, "XP", record(kPlatformNT, 5, 1, 2600, "Service Pack 2", 2), true,
         "Service Pack 2", {}, {}},
        {F::Server2003, "Server 2003", record(kPlatformNT, 5, 2, 3790, "Service Pack 1", 1), true,
         "Service Pack 1", {}, {}},
        {F::Vista, "Vista", record(kPlatformNT, 6, 0, 6000, ""), true, {}, {}, {}},
        {F::Win7, "7", record(kPlatformNT, 6, 1, 7601, "Service Pack 1", 1), true,
         "Service Pack 1", {}, {}},
    }};
    return families;
}

// The whole lengths are compared and only ASCII capitals are folded, so "98 se" finds "98 SE" but
// "98" does not match it.
bool sameName(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c + 32) : c; };
        return lower(x) == lower(y);
    });
}

}  // namespace

std::span<const FamilyInfo> allFamilies() { return table(); }

const FamilyInfo& familyInfo(Family family) {
    for (const auto& info : table())
        if (info.family == family) return info;
    // The fallback would hand back the last row, which is Win7's.
    return table().back();  // unreachable while every enumerator has its row (tested)
}

std::optional<Family> familyByName(std::string_view name) {
    // No row has an empty name, so an empty or unknown name gives nullopt.
    for (const auto& info : table())
        if (sameName(info.name, name)) return info.family;
    return std::nullopt;
}

}  // namespace machine::sim
