// The volume geometry: what the key answers, the fallback for a key without a geometry, a custom
// geometry, and the keys that cannot be formatted.
#include <gtest/gtest.h>

#include "FakeKey.h"
#include "FormatTestSupport.h"
#include "sdk/format/VolumeGeometry.h"

namespace {

using fmt_test::FakeKey;
using fmt_test::KeyRequest;
using sdk::VolumeGeometry;

// Runs the geometry computation with the fixed test handle; it returns 0 on success and a result
// code otherwise, and fills g.
uint32_t compute(FakeKey& key, const sdk::FormatRequest& request, VolumeGeometry& g) {
    return sdk::ComputeVolumeGeometry(key, fmt_test::kHandle, request, g);
}

// A 250,000-sector key answering 248 cylinders: the partition starts one 63-sector track in, so it
// holds 250,000 − 63 = 249,937 sectors, formatted as FAT16 with 8 sectors per cluster and 122
// sectors per FAT.
TEST(VolumeGeometry, WorkedExample) {
    FakeKey key(250000);
    key.cylinders = 248;
    VolumeGeometry g;
    ASSERT_EQ(compute(key, sdk::FormatRequest(), g), 0u);
    EXPECT_EQ(g.heads, 16);
    EXPECT_EQ(g.sectorsPerTrack, 63);
    EXPECT_EQ(g.startSector, 63);
    EXPECT_EQ(g.totalSectors, 250000u);
    EXPECT_EQ(g.partitionSectors, 249937u);
    EXPECT_EQ(g.fatBits, 16u);
    EXPECT_EQ(g.sectorsPerCluster, 8);
    EXPECT_EQ(g.fatSectors, 122);
    // The key's own geometry is used: no capacity-in-KiB question.
    for (const KeyRequest& r : key.requests) EXPECT_NE(r.op, KeyRequest::CapacityKiB);
    for (machine::Handle h : key.handles) EXPECT_EQ(h, fmt_test::kHandle);
}

// The worked figures in the comments double the argument into 512-byte sectors; the largest
// argument is held to 255 heads.
TEST(VolumeGeometry, FallbackHeadsKeepCylindersWithin1023) {
    EXPECT_EQ(sdk::FallbackHeads(128000), 6);     // 256,000 / 63 / 6 = 677
    EXPECT_EQ(sdk::FallbackHeads(1000000), 32);   // 2,000,000 / 63 / 32 = 992
    EXPECT_EQ(sdk::FallbackHeads(0x7FFFFFFF), 255);
}

// A zero in any of the three reply fields, or in all of them, gives the same fallback for a
// 2,000,000-sector key: 32 heads, matching FallbackHeads(1000000) above, and a 63-sector gap.
TEST(VolumeGeometry, AnyZeroInTheReplyTakesTheFallback) {
    struct Reply {
        uint8_t s;
        uint16_t c;
        uint8_t h;
    };
    for (const Reply r : {Reply{0, 248, 16}, Reply{63, 0, 16}, Reply{63, 248, 0}, Reply{0, 0, 0}}) {
        FakeKey key(2000000);
        key.sectorsPerTrack = r.s;
        key.cylinders = r.c;
        key.heads = r.h;
        VolumeGeometry g;
        ASSERT_EQ(compute(key, sdk::FormatRequest(), g), 0u);
        EXPECT_EQ(g.heads, 32);
        EXPECT_EQ(g.sectorsPerTrack, 63);
        EXPECT_EQ(g.startSector, 63);
        EXPECT_EQ(g.partitionSectors, 2000000u - 63u);
    }
}

// A requested geometry of 6 heads and 32 sectors per track moves the partition start to 32, one
// track, instead of 63.
TEST(VolumeGeometry, CustomGeometryMovesThePartition) {
    FakeKey key(250000);
    sdk::FormatRequest request;
    request.SetGeometry(6, 32);
    VolumeGeometry g;
    ASSERT_EQ(compute(key, request, g), 0u);
    EXPECT_EQ(g.heads, 6);
    EXPECT_EQ(g.sectorsPerTrack, 32);
    EXPECT_EQ(g.startSector, 32);
    EXPECT_EQ(g.partitionSectors, 250000u - 32u);
}

// With one boot sector, two 256-sector FATs and 32 root sectors, 545 sectors come before the data,
// so 2,097,344 sectors leave 2,096,799, which is 65,524 whole 32-sector clusters.
TEST(VolumeGeometry, FourGiBKeyIsShortenedToTheClusterLimit) {
    FakeKey key(8388608);
    key.heads = 255;
    key.cylinders = 522;
    VolumeGeometry g;
    ASSERT_EQ(compute(key, sdk::FormatRequest(), g), 0u);
    EXPECT_EQ(g.totalSectors, 8388608u);
    EXPECT_EQ(g.partitionSectors, 2097344u);
    EXPECT_EQ(g.fatBits, 16u);
    EXPECT_EQ(g.sectorsPerCluster, 32);
    EXPECT_EQ(g.fatSectors, 256);
}

// geometryResult is what the key's geometry request returns, capacityKiB its answer to the
// capacity question, and customZero asks for a custom geometry with zero heads.
struct FailureCase {
    const char* name;
    uint32_t sectors;
    uint32_t geometryResult;
    uint32_t capacityKiB;  // with a zero geometry
    bool customZero;
    uint32_t expected;
};

TEST(VolumeGeometry, KeysThatCannotBeFormatted) {
    const FailureCase cases[] = {
        {"geometry request failed", 250000, 3, 0, false, 3},
        {"no sector access", 250000, 21, 0, false, 21},
        {"zero KiB in the fallback", 250000, 0, 0, false, 3},
        {"failed capacity request", 0, 0, 125000, false, 3},
        {"key no larger than the gap", 63, 0, 125000, false, 3},
        {"no room for one cluster", 63 + 33 + 2, 0, 125000, false, 3},
        {"custom geometry of zeros", 250000, 0, 125000, true, 39},
    };
    for (const FailureCase& c : cases) {
        FakeKey key(c.sectors);
        key.geometryResult = c.geometryResult;
        key.capacityKiB = c.capacityKiB;
        // A zero sectors-per-track reply sends the zero-KiB cases down the fallback path, where
        // that zero capacity is met.
        key.sectorsPerTrack = c.capacityKiB == 0 ? 0 : 63;
        sdk::FormatRequest request;
        if (c.customZero) request.SetGeometry(0, 32);
        VolumeGeometry g;
        // A sentinel value: each failing case must return before writing any output field.
        g.fatSectors = 0xABCD;
        EXPECT_EQ(compute(key, request, g), c.expected) << c.name;
        EXPECT_EQ(g.fatSectors, 0xABCD) << c.name << ": output left untouched";
    }
}

TEST(VolumeGeometry, SmallestFormattableKey) {
    // One sector more than the gap, boot sector, two one-sector FATs and the root directory
    // leaves room for one four-sector cluster.
    FakeKey key(63 + 1 + 2 + 32 + 4);
    VolumeGeometry g;
    ASSERT_EQ(compute(key, sdk::FormatRequest(), g), 0u);
    // The smallest key gets a single FAT sector and 12-bit FAT entries.
    EXPECT_EQ(g.fatSectors, 1);
    EXPECT_EQ(g.fatBits, 12u);
}

}  // namespace
