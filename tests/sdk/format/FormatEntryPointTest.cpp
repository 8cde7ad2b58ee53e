// Format through the "Advanced API" holder on a simulated PC of each family: volumes taken
// offline on the NT family only, the layout written through the family's executor, and the key
// finished as its family needs (readiness wait, FormatDone).
#include <gtest/gtest.h>

#include <cstring>

#include "SimKeyFormatFixture.h"
#include "common/CaseName.h"
#include "machine/Storage.h"
#include "machine/Win98UsbStorage.h"
#include "sdk/core/ResultCodes.h"
#include "sdk/format/OnDiskFields.h"

namespace fmt_test {
namespace {

namespace f = sdk::record::boot;

using machine::sim::IoRequestRecord;
using machine::sim::KeyAttachment;
using machine::sim::VolumeKind;

// The volume controls the format sent, in order.
std::vector<uint32_t> volumeControls(const std::vector<IoRequestRecord>& requests) {
    std::vector<uint32_t> out;
    for (const auto& r : requests) {
        if (r.code == machine::kFsctlLockVolume || r.code == machine::kFsctlDismountVolume ||
            r.code == machine::kFsctlUnlockVolume) {
            out.push_back(r.code);
        }
    }
    return out;
}

// Windows 98's unit-ready queries sent after the last WRITE went out through the driver.
size_t driverQueriesAfterLastWrite(const std::vector<IoRequestRecord>& requests) {
    size_t queries = 0;
    for (const auto& r : requests) {
        if (r.code != machine::kIoctlWin98UsbStorage || r.input.size() < 4) continue;
        if (!r.cdb.empty() && r.cdb[0] == scsi::kWrite10) queries = 0;
        if (r.input[machine::usb98::kFunction] == machine::usb98::kFunctionQuery) ++queries;
    }
    return queries;
}

bool bootSectorWritten(SimKey& key) {
    std::vector<uint8_t> sector(512);
    return key.storage()->read(63, sector) && sector[sdk::record::kSignature] == 0x55 &&
           sector[sdk::record::kSignature + 1] == 0xAA &&
           std::memcmp(sector.data() + f::kFileSystemType, "FAT16   ", 8) == 0;
}

struct FamilyCase {
    friend void PrintTo(const FamilyCase& c, std::ostream* out) { zdtest::printCase(c, out); }
    Family family;
    bool locks;          // lock, dismount, unlock of E: before the format
    bool senseWait;      // REQUEST SENSE after the writes
    bool driverWait;     // the Windows 98 driver's unit-ready query after the writes
    bool formatDone;     // FormatDone last
};

class FamilyFormatTest : public SimKeyFormatTest,
                         public ::testing::WithParamInterface<FamilyCase> {};

TEST_P(FamilyFormatTest, TakesVolumesOfflineAndFinishesTheKeyItsWay) {
    const FamilyCase& c = GetParam();
    startKey(c.family);
    sdk::FormatRequest request;
    request.SetActivePartition(0);
    request.SetLabel("DATAKITE");
    EXPECT_EQ(format(request), 0u);
    EXPECT_EQ(sink.successes, 1);
    EXPECT_TRUE(sink.errors.empty());
    EXPECT_TRUE(bootSectorWritten(*key));

    const auto controls = volumeControls(requests());
    if (c.locks) {
        EXPECT_EQ(controls, (std::vector<uint32_t>{machine::kFsctlLockVolume,
                                                   machine::kFsctlDismountVolume,
                                                   machine::kFsctlUnlockVolume}));
    } else {
        EXPECT_TRUE(controls.empty());
    }
    std::vector<uint32_t> finish;
    if (c.senseWait) finish.push_back(scsi::kRequestSense);
    if (c.formatDone) finish.push_back(kFormatDone);
    EXPECT_EQ(afterLastWrite(), finish);
    EXPECT_EQ(driverQueriesAfterLastWrite(requests()), c.driverWait ? 1u : 0u);
    EXPECT_EQ(stack().openHandleCount(), 0u) << "every handle of the format is closed";
}

INSTANTIATE_TEST_SUITE_P(EachFamily, FamilyFormatTest,
                         ::testing::Values(FamilyCase{Family::WinXP, true, true, false, true},
                                           FamilyCase{Family::Win2000Sp2, true, true, false, true},
                                           FamilyCase{Family::Win2000Sp3, true, true, false, true},
                                           FamilyCase{Family::Win98, false, true, false, true},
                                           FamilyCase{Family::Win98SE, false, false, true, false},
                                           FamilyCase{Family::WinMe, false, false, false, true}),
                         zdtest::CaseName());

// Another program has the volume open: the lock is refused and the key hears nothing at all.
class NtFamilyFormatTest : public SimKeyFormatTest,
                           public ::testing::WithParamInterface<Family> {};

TEST_P(NtFamilyFormatTest, VolumeInUseGives7AndReachesNothing) {
    startKey(GetParam());
    const uint32_t hold = stack().holdVolumeOpen('E');
    ASSERT_NE(hold, 0u);
    sdk::FormatRequest request;
    EXPECT_EQ(format(request), 7u);
    EXPECT_EQ(count(scsi::kWrite10), 0u);
    EXPECT_TRUE(key->commandLog().empty());
    EXPECT_TRUE(sink.errors.empty()) << "a volume in use is the caller's to report";
    EXPECT_EQ(sink.successes, 0);
    EXPECT_FALSE(stack().isLocked('E'));

    // Once the other program lets go, the next call formats.
    stack().releaseVolumeHold(hold);
    EXPECT_EQ(format(request), 0u);
}

INSTANTIATE_TEST_SUITE_P(NtFamily, NtFamilyFormatTest,
                         ::testing::Values(Family::WinXP, Family::Win2000Sp1), zdtest::CaseName());

TEST_F(SimKeyFormatTest, FailedDismountGives7AndReleasesTheLock) {
    startKey(Family::WinXP);
    stack().failDismount('E');
    sdk::FormatRequest request;
    EXPECT_EQ(format(request), 7u);
    EXPECT_TRUE(key->commandLog().empty());
    EXPECT_FALSE(stack().isLocked('E'));
    EXPECT_EQ(stack().openHandleCount(), 0u);
}

// Windows 98 and Me have no volume locks: a volume held open does not stop the format, and
// neither does a caller that asks for no dismount on XP.
struct NoLockCase {
    friend void PrintTo(const NoLockCase& c, std::ostream* out) { zdtest::printCase(c, out); }
    Family family;
    uint8_t dismountFirst;
};

class NoLockFormatTest : public SimKeyFormatTest,
                         public ::testing::WithParamInterface<NoLockCase> {};

TEST_P(NoLockFormatTest, FormatsAVolumeHeldOpen) {
    const NoLockCase& c = GetParam();
    startKey(c.family);
    ASSERT_NE(stack().holdVolumeOpen('E'), 0u);
    sdk::FormatRequest request;
    EXPECT_EQ(format(request, c.dismountFirst), 0u);
    EXPECT_TRUE(volumeControls(requests()).empty());
    EXPECT_TRUE(bootSectorWritten(*key));
}

INSTANTIATE_TEST_SUITE_P(NoLockOn98AndMeOrWhenNotAsked, NoLockFormatTest,
                         ::testing::Values(NoLockCase{Family::Win98, 1},
                                           NoLockCase{Family::Win98SE, 1},
                                           NoLockCase{Family::WinMe, 1},
                                           NoLockCase{Family::WinXP, 0}),
                         zdtest::CaseName());

// A key without the "Advanced API" family is refused before anything is opened or sent.
TEST_F(SimKeyFormatTest, FirmwareWithoutTheFamilyGives21AndNeverOpensTheKey) {
    KeySettings settings;
    settings.firmware = "1.11";
    startKey(Family::WinXP, settings);
    sdk::FormatRequest request;
    EXPECT_EQ(format(request), 21u);
    EXPECT_TRUE(key->commandLog().empty());
    EXPECT_TRUE(requests().empty());
    EXPECT_TRUE(sink.errors.empty());
    EXPECT_EQ(sink.successes, 0);
}

struct OtherRequest : sdk::SdkRequest {
    OtherRequest() : SdkRequest(2) {}
    void AdjustLayout(uint8_t*, uint8_t*) override {}
};

// A block meant for another operation never gets the key's volumes dismounted for it.
TEST_F(SimKeyFormatTest, OtherRequestGives39BeforeTouchingTheKey) {
    startKey(Family::WinXP);
    OtherRequest request;
    EXPECT_EQ(format(request), 39u);
    EXPECT_TRUE(key->commandLog().empty());
    EXPECT_TRUE(requests().empty());
    ASSERT_EQ(sink.errors.size(), 1u);
    EXPECT_EQ(sink.errors[0].first, 39u);
}

// No path to open: a record whose volume has gone, or NT 4, which has no device paths (and so
// no volume to lock either: that is not a volume in use).
class UnopenedKeyFormatTest : public SimKeyFormatTest,
                              public ::testing::WithParamInterface<Family> {};

TEST_P(UnopenedKeyFormatTest, Gives3) {
    const Family family = GetParam();
    startKey(family);
    if (family == Family::WinXP) record.SetDriveMask(0);
    sdk::FormatRequest request;
    EXPECT_EQ(format(request), 3u);
    EXPECT_TRUE(key->commandLog().empty());
    EXPECT_TRUE(sink.errors.empty());
}

INSTANTIATE_TEST_SUITE_P(KeyThatCannotBeOpened, UnopenedKeyFormatTest,
                         ::testing::Values(Family::WinXP, Family::NT4), zdtest::CaseName());

// A key whose only volume is not a removable disk is opened under its plain volume path.
TEST_F(SimKeyFormatTest, WithoutARemovableVolumeTheAnyVolumePathIsUsed) {
    installPc(Family::WinXP);
    key = std::make_shared<SimKey>();
    KeyAttachment attachment;
    attachment.volumes.push_back({'E', VolumeKind::CdRom, key});
    keyId = stack().attachKey(attachment);
    ASSERT_NE(keyId, 0u);
    startSdk();
    fillRecord(record, keyId);
    record.BuildApiRegistry();
    sdk::FormatRequest request;
    EXPECT_EQ(format(request), 0u);
    EXPECT_TRUE(bootSectorWritten(*key));
}

// The finish fails when the key does not answer the readiness wait or refuses FormatDone: 3, and
// FormatDone is never sent to a key that did not come back.
TEST_F(SimKeyFormatTest, FailedFinishGives3) {
    KeySettings settings;
    settings.notReadyMsAfterFormatDone = 0;
    startKey(Family::WinXP, settings);
    sdk::FormatRequest request;
    request.SetReuseLayout(0);  // the same commands every time
    ASSERT_EQ(format(request), 0u);
    const auto sent = static_cast<uint32_t>(key->commandCount());
    ASSERT_GE(sent, 2u);

    struct FinishCase {
        const char* what;
        uint32_t failing;  // position of the failing command in the run
        std::vector<uint32_t> finish;
    };
    const FinishCase cases[] = {
        {"readiness wait", sent - 1, {scsi::kRequestSense}},
        {"FormatDone", sent, {scsi::kRequestSense, kFormatDone}},
    };
    for (const FinishCase& c : cases) {
        SCOPED_TRACE(c.what);
        key->clearCommandLog();
        resetSink();
        key->failCommand(c.failing);
        EXPECT_EQ(format(request), 3u);
        EXPECT_EQ(afterLastWrite(), c.finish);
        EXPECT_FALSE(key->commandLog().back().result.good());
        ASSERT_EQ(sink.errors.size(), 1u);
        EXPECT_EQ(sink.errors[0].first, 3u);
        EXPECT_EQ(sink.successes, 0);
    }
}

}  // namespace
}  // namespace fmt_test
