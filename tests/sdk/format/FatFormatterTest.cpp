// The format sequence on a fake key: the records written, the order and size of every write,
// progress, failures, the reuse of a key's records and the request's hook.
#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>

#include "FakeKey.h"
#include "FormatTestSupport.h"
#include "os/Clock.h"
#include "os/Resources.h"
#include "sdk/format/BootRecords.h"
#include "sdk/core/ResultCodes.h"
#include "sdk/format/OnDiskFields.h"

namespace {

namespace f = sdk::record::boot;
namespace pe = sdk::record::entry;
// Offset of the first partition entry in the master boot record; the loader occupies every byte
// before it.
constexpr size_t kEntry = sdk::record::kPartitionEntry;

using fmt_test::FakeKey;
using fmt_test::Format;
using fmt_test::FreshRequest;
using fmt_test::Get16;
using fmt_test::Get32;
using fmt_test::RecordingSink;
using fmt_test::Sector;
using R = fmt_test::KeyRequest;

// The key of the worked example: 250,000 sectors, 63 sectors per track, 16 heads, 248 cylinders.
FakeKey exampleKey() {
    FakeKey key(250000);
    key.cylinders = 248;
    return key;
}

// Partition at 63 of 249,937 sectors: FAT 1 covers 64..185 and FAT 2 covers 186..307 (122 sectors
// each). After each FAT's first sector, the remaining 121 sectors go out in chunks of 64 and 57,
// alternating between the FATs. The 32-sector root directory starts at 308.
const std::vector<R> kExampleWrites = {
    {R::Write, 0, 1},     // master boot record
    {R::Write, 63, 1},    // boot sector
    {R::Write, 64, 1},    // FAT 1, first sector
    {R::Write, 186, 1},   // FAT 2, first sector
    {R::Write, 65, 64},   {R::Write, 187, 64},  // first chunk of each FAT
    {R::Write, 129, 57},  {R::Write, 251, 57},  // the rest
    {R::Write, 308, 32},  // root directory
    {R::Write, 308, 1},   // label entry
};

TEST(FatFormatter, WorkedExampleWritesInOrderWithProgress) {
    ZD_REQUIRE_TEMPLATES();
    FakeKey key = exampleKey();
    sdk::FormatRequest request = FreshRequest();
    RecordingSink sink;
    ASSERT_EQ(Format(key, request, &sink), 0u);
    EXPECT_EQ(key.writes(), kExampleWrites);
    EXPECT_EQ(sink.progress, (std::vector<int32_t>{41, 36, 20}));
    EXPECT_EQ(sink.successes, 0) << "the outcome is RunFormat's to report";
}

TEST(FatFormatter, WorkedExampleBytes) {
    ZD_REQUIRE_TEMPLATES();
    FakeKey key = exampleKey();
    sdk::FormatRequest request = FreshRequest();
    const std::time_t before = os::wallTime();
    ASSERT_EQ(Format(key, request), 0u);
    const std::time_t after = os::wallTime();

    const Sector mbr = key.sector(0);
    const auto loader = os::findResource("SDKBIN", 1);
    EXPECT_EQ(std::memcmp(mbr.data(), loader.data(), kEntry), 0);
    // Active, start head 1 sector 1 cylinder 0, type 0x06, end head 15 sector 63 cylinder 247 (the
    // last of 248), start LBA 63, and count 0x0003D051 = 250000 - 63 = 249,937.
    const uint8_t entry[16] = {0x80, 1, 1, 0, 0x06, 15, 63, 247, 63, 0, 0, 0, 0x51, 0xD0, 3, 0};
    EXPECT_EQ(std::memcmp(mbr.data() + kEntry, entry, 16), 0);
    // The other three partition entries (0x1CE..0x1FD) stay zero.
    for (size_t i = 0x1CE; i < 0x1FE; ++i) ASSERT_EQ(mbr[i], 0);
    EXPECT_EQ(Get16(mbr, 0x1FE), 0xAA55);

    // The boot sector byte for byte is ReferenceImage's (fat16.hex, fixed clock); here: the
    // serial comes from the os clock when nothing fixes it, there is no label, and the loader
    // is the template's.
    const Sector bs = key.sector(63);
    const uint32_t serial = Get32(bs, f::kVolumeSerial);
    // The serial is drawn from the wall clock, so both ends of the format are accepted in case the
    // second changes during it.
    EXPECT_TRUE(serial == sdk::DrawVolumeSerial(before) || serial == sdk::DrawVolumeSerial(after));
    EXPECT_EQ(std::string(bs.begin() + f::kVolumeLabel, bs.begin() + f::kFileSystemType),
              std::string(11, '\0'));
    const auto templ = os::findResource("SDKBIN", 2);
    EXPECT_EQ(std::memcmp(bs.data() + f::kBootCode, templ.data() + f::kBootCode,
                          sdk::record::kSignature - f::kBootCode),
              0);
    EXPECT_EQ(std::string(bs.begin() + f::kOemName, bs.begin() + f::kOemName + 8), "TSN01.01");
    EXPECT_EQ(std::string(bs.begin() + f::kFileSystemType, bs.begin() + f::kBootCode),
              "FAT16   ");

    Sector fat{};
    fat[0] = 0xF8;
    // FAT16 starts with the media byte 0xF8 and three 0xFF bytes, covering two 16-bit entries;
    // FAT12 in SingleSectorFat uses three bytes.
    fat[1] = fat[2] = fat[3] = 0xFF;
    EXPECT_EQ(key.sector(64), fat);
    EXPECT_EQ(key.sector(186), fat);
    // 65..185 is the other 121 sectors of FAT 1, and 187..307 the same for FAT 2.
    EXPECT_TRUE(key.allZero(65, 121));
    EXPECT_TRUE(key.allZero(187, 121));

    Sector root{};
    std::memset(root.data(), ' ', 11);
    root[11] = 0x08;
    // With no label the root's first entry is the label entry with eleven spaces and the
    // volume-label attribute 0x08.
    EXPECT_EQ(key.sector(308), root);
    // 309..339 is the rest of the 32-sector root directory.
    EXPECT_TRUE(key.allZero(309, 31));
    EXPECT_EQ(key.requests.back(), (R{R::Write, 308, 1})) << "nothing after the label entry";
}

TEST(FatFormatter, LabelGoesToBootSectorAndRootEntry) {
    ZD_REQUIRE_TEMPLATES();
    FakeKey key = exampleKey();
    sdk::FormatRequest request = FreshRequest();
    request.SetLabel("DATAKITE");
    ASSERT_EQ(Format(key, request), 0u);
    EXPECT_EQ(std::memcmp(key.sector(63).data() + f::kVolumeLabel, "DATAKITE\0\0\0", 11), 0);
    // The boot sector pads the label with zeros, while the root entry pads it with spaces and adds
    // 0x08.
    EXPECT_EQ(std::memcmp(key.sector(308).data(), "DATAKITE   \x08", 12), 0);
}

TEST(FatFormatter, NoLabelEntryLeavesTheRootDirectoryZero) {
    ZD_REQUIRE_TEMPLATES();
    FakeKey key = exampleKey();
    sdk::FormatRequest request = FreshRequest();
    request.SetLabel("DATAKITE");
    request.SetWriteLabelEntry(0);
    RecordingSink sink;
    ASSERT_EQ(Format(key, request, &sink), 0u);
    // Without the label entry the root directory's plain 32-sector write is the last one, and the
    // third progress step is not reported.
    EXPECT_TRUE(key.allZero(308, 32));
    EXPECT_EQ(key.writes().back(), (R{R::Write, 308, 32}));
    EXPECT_EQ(sink.progress, (std::vector<int32_t>{41, 36}));
}

TEST(FatFormatter, SingleSectorFat) {
    ZD_REQUIRE_TEMPLATES();
    // A 1000-sector partition gets FAT12 with 4 sectors per cluster: (967 / 4 + 2) * 12 = 2916
    // bits fit in one sector. So each FAT is one write with no chunks, and the root starts at 63 +
    // 1 + 1 + 1 = 66.
    FakeKey key(63 + 1000);
    RecordingSink sink;
    sdk::FormatRequest request = FreshRequest();
    ASSERT_EQ(Format(key, request, &sink), 0u);
    EXPECT_EQ(key.writes(), (std::vector<R>{{R::Write, 0, 1},
                                            {R::Write, 63, 1},
                                            {R::Write, 64, 1},
                                            {R::Write, 65, 1},
                                            {R::Write, 66, 32},
                                            {R::Write, 66, 1}}));
    Sector fat{};
    fat[0] = 0xF8;
    fat[1] = fat[2] = 0xFF;
    EXPECT_EQ(key.sector(64), fat) << "FAT12 media bytes";
    EXPECT_EQ(sink.progress, (std::vector<int32_t>{91}));  // 32 / 35
}

TEST(FatFormatter, AnyFailedWriteStopsAt17) {
    ZD_REQUIRE_TEMPLATES();
    for (size_t failing = 0; failing < kExampleWrites.size(); ++failing) {
        FakeKey key = exampleKey();
        size_t seen = 0;
        // seen counts writes only, so the logged reads do not shift which write fails.
        key.fail = [&](const R& r, size_t) { return r.op == R::Write && seen++ == failing; };
        sdk::FormatRequest request = FreshRequest();
        EXPECT_EQ(Format(key, request), sdk::kResultWriteFailed) << failing;
        const std::vector<R> attempted(kExampleWrites.begin(),
                                       kExampleWrites.begin() + failing + 1);
        // The failed write is still logged, so the attempts are the expected writes up to and
        // including it.
        EXPECT_EQ(key.writes(), attempted) << failing;
    }
}

TEST(FatFormatter, FailedFat2ChunkLeavesFat1ChunkOnTheKey) {
    ZD_REQUIRE_TEMPLATES();
    FakeKey key = exampleKey();
    // The chunk at 65..128 is written as zeros, which erases this planted sector before FAT 2's
    // chunk at 187 fails.
    key.setSector(100, Sector{0xEE});  // inside FAT 1's first chunk
    key.fail = [](const R& r, size_t) { return r == R{R::Write, 187, 64}; };
    sdk::FormatRequest request = FreshRequest();
    RecordingSink sink;
    EXPECT_EQ(Format(key, request, &sink), sdk::kResultWriteFailed);
    EXPECT_TRUE(key.allZero(65, 64));
    EXPECT_NE(key.sector(0), Sector{});
    // No progress is reported before the first pair of chunks has been written.
    EXPECT_TRUE(sink.progress.empty());
}

TEST(FatFormatter, UnusableKeyWritesNothing) {
    ZD_REQUIRE_TEMPLATES();
    // 0 sectors, and 63 sectors (nothing past the partition start at 63), give a device error
    // without any write.
    for (const uint32_t sectors : {0u, 63u}) {
        FakeKey key(sectors);
        sdk::FormatRequest request = FreshRequest();
        EXPECT_EQ(Format(key, request), sdk::kResultDeviceError) << sectors;
        EXPECT_TRUE(key.writes().empty()) << sectors;
    }
    FakeKey noAccess = exampleKey();
    // A geometry query that fails with 21 gives not supported, again with nothing written.
    noAccess.geometryResult = 21;
    sdk::FormatRequest request = FreshRequest();
    EXPECT_EQ(Format(noAccess, request), sdk::kResultNotSupported);
    EXPECT_TRUE(noAccess.writes().empty());
}

// A key formatted before: its master boot record carries a loader of its own, its boot sector an
// OEM name and code of its own.
FakeKey previouslyFormattedKey(uint8_t endHead, const char* type) {
    FakeKey key = exampleKey();
    Sector mbr{};
    // The loader bytes are 0x5A, and the entry is active with the given end head and a first
    // sector of 63.
    std::memset(mbr.data(), 0x5A, kEntry);
    mbr[kEntry + pe::kBootIndicator] = 0x80;
    mbr[kEntry + pe::kEndHead] = endHead;
    mbr[kEntry + pe::kFirstSector] = 63;
    key.setSector(0, mbr);
    Sector bs{};
    // A jump, the OEM name and the type at its offset, followed by boot code of 0x90 bytes.
    std::memcpy(bs.data(), "\xEB\x3C\x90OWNOEM  ", 11);
    std::memcpy(bs.data() + f::kFileSystemType, type, 8);
    std::memset(bs.data() + f::kBootCode, 0x90, 0x1C0);
    key.setSector(63, bs);
    return key;
}

TEST(FatFormatter, ReusesTheKeysRecordsWhenTheyPass) {
    ZD_REQUIRE_TEMPLATES();
    FakeKey key = previouslyFormattedKey(15, "FAT16   ");
    // A plain request, unlike FreshRequest, lets the key's own records be read back first from
    // sectors 0 and 63.
    sdk::FormatRequest request;
    request.SetWriteLabelEntry(1);
    ASSERT_EQ(Format(key, request), 0u);
    EXPECT_EQ(key.requests[0], (R{R::Read, 0, 1}));
    EXPECT_EQ(key.requests[1], (R{R::Read, 63, 1}));
    const Sector mbr = key.sector(0);
    // 0x1BD is the last loader byte kept from the key. The type byte and the FAT size (122) are
    // still recomputed for this geometry.
    EXPECT_EQ(mbr[0x1BD], 0x5A);
    EXPECT_EQ(mbr[kEntry + pe::kType], 0x06);
    const Sector bs = key.sector(63);
    EXPECT_EQ(std::string(bs.begin() + 3, bs.begin() + 11), "OWNOEM  ");
    EXPECT_EQ(bs[0x100], 0x90);
    EXPECT_EQ(Get16(bs, f::kSectorsPerFat), 122);
    EXPECT_EQ(key.sector(308)[11], 0x08) << "the label entry is written";

    // Reused records follow the request's label entry as the templates do.
    FakeKey unlabelled = previouslyFormattedKey(15, "FAT16   ");
    request.SetWriteLabelEntry(0);
    ASSERT_EQ(Format(unlabelled, request), 0u);
    EXPECT_EQ(Get16(unlabelled.sector(63), f::kSectorsPerFat), 122) << "the records were reused";
    EXPECT_EQ(unlabelled.sector(308)[0], 0) << "no label entry";
    EXPECT_EQ(unlabelled.sector(308)[11], 0);
}

TEST(FatFormatter, RefusedReuseFallsBackToTheTemplates) {
    ZD_REQUIRE_TEMPLATES();
    // An end head of 0 against the geometry's 15, or a FAT32 type, makes the key's records fail,
    // so the loader, OEM name and boot code come from the SDKBIN templates.
    for (const auto& [endHead, type] : {std::pair<uint8_t, const char*>{0, "FAT16   "},
                                        std::pair<uint8_t, const char*>{15, "FAT32   "}}) {
        FakeKey key = previouslyFormattedKey(endHead, type);
        sdk::FormatRequest request;
        ASSERT_EQ(Format(key, request), 0u);
        const auto loader = os::findResource("SDKBIN", 1);
        EXPECT_EQ(std::memcmp(key.sector(0).data(), loader.data(), kEntry), 0) << type;
        const Sector bs = key.sector(63);
        EXPECT_EQ(std::string(bs.begin() + 3, bs.begin() + 11), "TSN01.01") << type;
        const auto templ = os::findResource("SDKBIN", 2);
        EXPECT_EQ(std::memcmp(bs.data() + f::kBootCode, templ.data() + f::kBootCode, 0x1C0), 0)
            << type;
    }
}

TEST(FatFormatter, CustomBootSectorKeepsItsIdentity) {
    ZD_REQUIRE_TEMPLATES();
    FakeKey key = exampleKey();
    sdk::FormatRequest request = FreshRequest();
    Sector custom{};
    std::memcpy(custom.data(), "\xEB\x3C\x0EMYDOS7.0", 11);
    // Offset 0x15 is the media descriptor, which is kept, while sectors per cluster (99) is
    // replaced by the computed 8.
    custom[0x15] = 0xF0;
    custom[f::kSectorsPerCluster] = 99;
    std::memset(custom.data() + f::kBootCode, 0x33, 0x1C0);
    request.SetBootSector(custom.data());
    ASSERT_EQ(Format(key, request), 0u);
    const Sector bs = key.sector(63);
    EXPECT_EQ(std::string(bs.begin(), bs.begin() + 11), "\xEB\x3C\x0EMYDOS7.0");
    EXPECT_EQ(bs[0x15], 0xF0);
    EXPECT_EQ(bs[f::kSectorsPerCluster], 8);
    EXPECT_EQ(bs[0x100], 0x33);
    EXPECT_EQ(std::string(bs.begin() + f::kFileSystemType, bs.begin() + f::kBootCode), "FAT16   ");
}

TEST(FatFormatter, CustomGeometryPutsThePartitionAtSector32) {
    ZD_REQUIRE_TEMPLATES();
    FakeKey key = exampleKey();
    sdk::FormatRequest request = FreshRequest();
    // Six heads and 32 sectors per track put the partition on the second track, so the boot sector
    // and its hidden-sector count are both at 32.
    request.SetGeometry(6, 32);
    ASSERT_EQ(Format(key, request), 0u);
    EXPECT_EQ(Get32(key.sector(0), kEntry + pe::kFirstSector), 32u);
    EXPECT_EQ(Get32(key.sector(32), f::kHiddenSectors), 32u);
    EXPECT_EQ(Get16(key.sector(32), f::kHeads), 6);
    EXPECT_EQ(key.writes()[1], (R{R::Write, 32, 1}));
}

struct TypeByteHook : sdk::FormatRequest {
    void AdjustLayout(uint8_t* mbr, uint8_t* bootSectors) override {
        ++calls;
        // The boot sector buffer already carries the template's signature byte when the hook runs.
        sawTemplateSignature = bootSectors[0x1FE] == 0x55;
        mbr[kEntry + pe::kType] = 0x0E;
        if (throwAfter) throw std::runtime_error("hook failed");
    }
    int calls = 0;
    bool sawTemplateSignature = false;
    bool throwAfter = false;
};

TEST(FatFormatter, AdjustLayoutChangesWhatIsWrittenAndMayThrow) {
    ZD_REQUIRE_TEMPLATES();
    for (const bool throws : {false, true}) {
        FakeKey key = exampleKey();
        TypeByteHook request;
        // The templates are forced so the hook always sees a template boot sector. A throw from
        // the hook does not fail the format, and its change to the type byte is still written.
        request.SetReuseLayout(0);
        request.throwAfter = throws;
        ASSERT_EQ(Format(key, request), 0u) << throws;
        EXPECT_EQ(request.calls, 1);
        EXPECT_TRUE(request.sawTemplateSignature);
        EXPECT_EQ(key.sector(0)[kEntry + pe::kType], 0x0E) << throws;
    }
}

TEST(FatFormatter, FourGiBKeyGetsTheLimitedPartition) {
    ZD_REQUIRE_TEMPLATES();
    // 8,388,608 sectors is 4 GiB with 255 heads; the partition is cut to 2,097,344 sectors, which
    // gives 256 FAT sectors and 32-sector clusters.
    FakeKey key(8388608);
    key.heads = 255;
    key.cylinders = 522;
    sdk::FormatRequest request = FreshRequest();
    ASSERT_EQ(Format(key, request), 0u);
    const Sector mbr = key.sector(0);
    EXPECT_EQ(Get32(mbr, kEntry + pe::kSectorCount), 2097344u);
    // The end cylinder comes from the whole key: 8388608 / 255 / 63 = 522, minus 1 is 521, and its
    // low byte is 9.
    EXPECT_EQ(mbr[kEntry + pe::kEndCylinder], (8388608u / 255 / 63 - 1) & 0xFF);
    const Sector bs = key.sector(63);
    EXPECT_EQ(Get32(bs, f::kTotalSectors32), 2097344u);
    EXPECT_EQ(Get16(bs, f::kSectorsPerFat), 256);
    EXPECT_EQ(bs[f::kSectorsPerCluster], 32);
    // The label entry is the last write, at 63 + 1 + 2 * 256 = 576, the first root sector after
    // two 256-sector FATs.
    EXPECT_EQ(key.writes().back(), (R{R::Write, 63 + 1 + 512, 1}));
}

}  // namespace
