// What --boot-sector takes for a FAT boot sector: each field the check looks at, spoilt alone
// in an otherwise good sector, is named in the refusal.
#include <gtest/gtest.h>

#include <array>
#include <functional>

#include "BootSectorCheck.h"

namespace dkformat {
namespace {

using Sector = std::array<uint8_t, 512>;

// This sector passes every check. It has the short jump EB 3C 90, 512 bytes per sector (0x0200,
// little-endian at 0x0B), one reserved sector, two FATs, media F8, drive 80, extended signature 29
// and the 55 AA end mark. Every other byte is zero.
Sector goodSector() {
    Sector s{};
    s[0] = 0xEB;
    s[1] = 0x3C;
    s[2] = 0x90;
    s[0x0C] = 0x02;  // 512 bytes per sector
    s[0x0D] = 4;
    s[0x0E] = 1;
    s[0x10] = 2;
    s[0x15] = 0xF8;
    s[0x24] = 0x80;
    s[0x26] = 0x29;
    s[510] = 0x55;
    s[511] = 0xAA;
    return s;
}

TEST(BootSectorCheck, AGoodSectorPasses) {
    EXPECT_EQ(CheckBootSector(goodSector()), "");
    // E9 is a near jump whose two offset bytes follow it, so the third byte need not be 90.
    Sector nearJump = goodSector();
    nearJump[0] = 0xE9;
    nearJump[2] = 0x00;
    EXPECT_EQ(CheckBootSector(nearJump), "");
    // Media F0 with drive 00, one FAT and 128 sectors per cluster is also accepted, while 3 and 0
    // sectors per cluster are refused in the next test.
    Sector floppy = goodSector();
    floppy[0x15] = 0xF0;
    floppy[0x24] = 0x00;
    floppy[0x10] = 1;
    floppy[0x0D] = 128;
    EXPECT_EQ(CheckBootSector(floppy), "");
}

TEST(BootSectorCheck, EachSpoiltFieldIsNamed) {
    struct Case {
        std::function<void(Sector&)> spoil;
        std::string fault;
    };
    const Case cases[] = {
        {[](Sector& s) { s[0] = 0xFA; }, "does not start with a jump instruction (EB xx 90 or E9)"},
        {[](Sector& s) { s[2] = 0x00; }, "does not start with a jump instruction (EB xx 90 or E9)"},
        {[](Sector& s) { s[511] = 0x00; }, "does not end with the signature 55 AA"},
        {[](Sector& s) { s[0x0C] = 0x04; }, "gives 1024 bytes per sector, not 512"},
        {[](Sector& s) { s[0x0D] = 3; }, "gives 3 sectors per cluster"},
        {[](Sector& s) { s[0x0D] = 0; }, "gives 0 sectors per cluster"},
        {[](Sector& s) { s[0x0E] = 0; }, "gives no reserved sector"},
        {[](Sector& s) { s[0x10] = 0; }, "gives 0 FATs"},
        {[](Sector& s) { s[0x15] = 0x00; }, "has media byte 00"},
        {[](Sector& s) { s[0x24] = 0x81; }, "has drive number 81"},
        {[](Sector& s) { s[0x25] = 0x01; }, "has flags 01 (a volume marked dirty)"},
        {[](Sector& s) { s[0x26] = 0x28; }, "has no extended boot signature 29"},
    };
    // Each case spoils a single byte of a fresh good sector. CheckBootSector returns the refusal
    // as one string, so equality means that exactly that fault is named.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        Sector s = goodSector();
        c.spoil(s);
        EXPECT_EQ(CheckBootSector(s), c.fault);
    }
}

}  // namespace
}  // namespace dkformat
