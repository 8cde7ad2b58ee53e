// The FAT-type table, the FAT size, the partition type and the FAT16 cluster limit.
#include <gtest/gtest.h>

#include "sdk/format/FatLayout.h"

namespace {

using sdk::ChooseFatType;
using sdk::ClusterCount;
using sdk::FatSectors;
using sdk::FatType;

struct TypeCase {
    uint32_t sectors;
    uint32_t fatBits;
    uint8_t perCluster;
};

TEST(FatLayout, TableRowsAndTheirExactBounds) {
    const TypeCase cases[] = {
        {1000, 12, 4},     {15999, 12, 4},    {16000, 12, 4},    {16001, 12, 8},
        {29999, 12, 8},    {30000, 16, 1},    {60000, 16, 1},    {60001, 16, 2},
        {120000, 16, 2},   {120001, 16, 4},   {240000, 16, 4},   {240001, 16, 8},
        {500000, 16, 8},   {500001, 16, 16},  {1000000, 16, 16}, {1000001, 16, 32},
        {4000000, 16, 32},
    };
    for (const TypeCase& c : cases) {
        const FatType t = ChooseFatType(c.sectors);
        EXPECT_EQ(t.fatBits, c.fatBits) << c.sectors;
        EXPECT_EQ(t.sectorsPerCluster, c.perCluster) << c.sectors;
    }
}

TEST(FatLayout, FatSizeOfTheWorkedExample) {
    // P 249,937: D0 249,904 gives 123, D1 249,658 gives 122.
    EXPECT_EQ(FatSectors(249937, {16, 8}), 122);
}

TEST(FatLayout, PartitionTypeBounds) {
    const std::pair<uint32_t, uint8_t> cases[] = {
        {1000, 0x01},    {32679, 0x01},   {32680, 0x04},  {65535, 0x04},
        {65536, 0x06},   {262140, 0x06},  {262141, 0x0E}, {2097344, 0x0E},
    };
    for (const auto& [p, type] : cases) EXPECT_EQ(sdk::PartitionType(p), type) << p;
}

// The FAT is sized in two rounds; where the second round leaves it short of the clusters the
// data area holds, it grows by exactly what is missing and never otherwise.
uint32_t twoRoundFat(uint32_t p, FatType t) {
    auto f = [&](uint32_t x) {
        const uint32_t bits = ((x / t.sectorsPerCluster) + 2) * t.fatBits;
        return (bits >> 12) + ((bits & 0xFFF) ? 1 : 0);
    };
    const uint32_t d0 = p - 33;
    uint32_t fat = f(d0);
    const uint32_t d1 = d0 - 2 * fat;
    if (d1 != 0) fat = f(d1);
    return fat;
}

TEST(FatLayout, EveryClusterHasAFatEntryAndTheFatGrowsOnlyWhenShort) {
    uint32_t grown = 0;
    for (uint32_t p = 100; p <= 2097344; ++p) {
        const FatType t = ChooseFatType(p);
        const uint16_t fat = FatSectors(p, t);
        const uint32_t entries = fat * 512u * 8u / t.fatBits;
        const uint32_t clusters = ClusterCount(p, fat, t.sectorsPerCluster);
        ASSERT_LE(clusters + 2, entries) << p;
        const uint32_t plain = twoRoundFat(p, t);
        if (fat != plain) {
            ++grown;
            ASSERT_EQ(fat, plain + 1) << p;
            ASSERT_GT(ClusterCount(p, static_cast<uint16_t>(plain), t.sectorsPerCluster) + 2,
                      plain * 512u * 8u / t.fatBits)
                << p;
        }
    }
    EXPECT_GT(grown, 0u);
}

TEST(FatLayout, ShortFatExample) {
    // P 30,992: two rounds give 120 sectors (30,720 entries) for 30,719 clusters.
    EXPECT_EQ(twoRoundFat(30992, {16, 1}), 120u);
    EXPECT_EQ(FatSectors(30992, {16, 1}), 121);
    EXPECT_EQ(ClusterCount(30992, 121, 1), 30717u);
}

TEST(FatLayout, PartitionsAreLimitedToTheFat16ClusterCount) {
    // Up to the limit nothing changes.
    for (uint32_t p : {1000u, 1000000u, 1000001u, 2000000u, 2097344u}) {
        EXPECT_EQ(sdk::LimitPartitionSectors(p), p) << p;
    }
    for (uint32_t p : {2097345u, 2200000u, 8388608u - 63u, 0xFFFFFFFFu - 63u}) {
        EXPECT_EQ(sdk::LimitPartitionSectors(p), 2097344u) << p;
    }
    const uint16_t fat = FatSectors(2097344, {16, 32});
    EXPECT_EQ(fat, 256);
    EXPECT_EQ(ClusterCount(2097344, fat, 32), 65524u);
    EXPECT_EQ(ClusterCount(2097345, FatSectors(2097345, {16, 32}), 32), 65525u);
}

}  // namespace
