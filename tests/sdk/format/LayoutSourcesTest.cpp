// Which records of a key may be kept, and reading them.
#include <gtest/gtest.h>

#include <cstring>

#include "FakeKey.h"
#include "FormatTestSupport.h"
#include "sdk/format/LayoutSources.h"
#include "sdk/format/OnDiskFields.h"

namespace {

namespace f = sdk::record::boot;
namespace pe = sdk::record::entry;
constexpr size_t kEntry = sdk::record::kPartitionEntry;

using fmt_test::FakeKey;
using fmt_test::Sector;

// Returns an otherwise zeroed sector in which only the first partition entry's boot indicator, end
// head and first-sector fields are set. The first-sector value is copied in the host's byte order.
Sector mbrWithEntry(uint8_t bootIndicator, uint8_t endHead, uint32_t first) {
    Sector mbr{};
    mbr[kEntry + pe::kBootIndicator] = bootIndicator;
    mbr[kEntry + pe::kEndHead] = endHead;
    std::memcpy(mbr.data() + kEntry + pe::kFirstSector, &first, 4);
    return mbr;
}

// The type text is copied without a terminating zero, and the byte at the boot code offset is set
// to code, which is 0xFA unless given. This lets a test either remove the boot code or let the
// type text run on into it.
Sector bootSectorOfType(const char* type, uint8_t code = 0xFA) {
    Sector bs{};
    std::memcpy(bs.data() + f::kFileSystemType, type, std::strlen(type));
    bs[f::kBootCode] = code;
    return bs;
}

// The cases show that boot indicator 0x80 or 0x00 is accepted when the end head is not zero. An
// end head of 0, or an indicator of 0x01, is refused.
TEST(LayoutSources, PartitionEntryChecks) {
    EXPECT_TRUE(sdk::IsReusablePartitionEntry(mbrWithEntry(0x80, 15, 63).data()));
    EXPECT_TRUE(sdk::IsReusablePartitionEntry(mbrWithEntry(0x00, 1, 63).data()));
    EXPECT_FALSE(sdk::IsReusablePartitionEntry(mbrWithEntry(0x80, 0, 63).data()));
    EXPECT_FALSE(sdk::IsReusablePartitionEntry(mbrWithEntry(0x01, 15, 63).data()));
}

// The cases show that "FAT16" and "FAT12" type texts pass, while "FAT32" and a bare "FAT" fail. A
// zero byte at the boot code offset makes an otherwise good sector fail.
TEST(LayoutSources, BootSectorChecks) {
    EXPECT_TRUE(sdk::IsReusableBootSector(bootSectorOfType("FAT16   ").data()));
    EXPECT_TRUE(sdk::IsReusableBootSector(bootSectorOfType("FAT12   ").data()));
    EXPECT_FALSE(sdk::IsReusableBootSector(bootSectorOfType("FAT32   ").data()));
    EXPECT_FALSE(sdk::IsReusableBootSector(bootSectorOfType("FAT     ").data()));
    EXPECT_FALSE(sdk::IsReusableBootSector(bootSectorOfType("FAT16   ", 0).data()))
        << "no boot code";
    // The type text runs on until its first zero byte: "1" then "6" at the boot code's start.
    Sector runOn = bootSectorOfType("FAT    1", '6');
    EXPECT_TRUE(sdk::IsReusableBootSector(runOn.data()));
    // A text without a zero byte ends at the sector's end, not beyond.
    Sector full;
    full.fill('X');
    EXPECT_FALSE(sdk::IsReusableBootSector(full.data()));
    // The all-'X' sector is refused. With '1' and '2' in the last two bytes, the unterminated text
    // ends in "12" at the sector's end, and the test expects the sector to be accepted.
    full[0x1FE] = '1';
    full[0x1FF] = '2';
    EXPECT_TRUE(sdk::IsReusableBootSector(full.data()));
}

// The first-sector field (100) of sector 0's entry decides which sector is read as the boot
// sector. The request log proves there are exactly two one-sector reads, in that order.
TEST(LayoutSources, ReadsSectorZeroThenTheEntrysFirstSector) {
    FakeKey key(250000);
    key.setSector(0, mbrWithEntry(0x80, 15, 100));
    key.setSector(100, bootSectorOfType("FAT16   "));
    Sector mbr{}, bs{};
    ASSERT_TRUE(sdk::ReadReusableLayout(key, fmt_test::kHandle, mbr.data(), bs.data()));
    EXPECT_EQ(mbr, key.sector(0));
    EXPECT_EQ(bs, key.sector(100));
    using R = fmt_test::KeyRequest;
    EXPECT_EQ(key.requests, (std::vector<R>{{R::Read, 0, 1}, {R::Read, 100, 1}}));
}

TEST(LayoutSources, FailedReadsRefuseReuse) {
    // failing = 0 fails the MBR read and failing = 1 fails the boot sector read. Either failure
    // must refuse reuse.
    for (size_t failing : {0u, 1u}) {
        FakeKey key(250000);
        key.setSector(0, mbrWithEntry(0x80, 15, 100));
        key.setSector(100, bootSectorOfType("FAT16   "));
        key.fail = [&](const fmt_test::KeyRequest&, size_t i) { return i == failing; };
        Sector mbr{}, bs{};
        EXPECT_FALSE(sdk::ReadReusableLayout(key, fmt_test::kHandle, mbr.data(), bs.data()));
    }
    // A first-sector value of 0xFFFFFF00 lies far past the 250000-sector key, so reuse is refused.
    FakeKey beyond(250000);
    beyond.setSector(0, mbrWithEntry(0x80, 15, 0xFFFFFF00));
    Sector mbr{}, bs{};
    EXPECT_FALSE(sdk::ReadReusableLayout(beyond, fmt_test::kHandle, mbr.data(), bs.data()));
}

}  // namespace
