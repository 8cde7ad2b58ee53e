// The Windows Me executor over the ASPI library: Init and Uninit, the request block, posting by
// event, and its failures.
#include <thread>

#include "TransportFixture.h"
#include "common/CaseName.h"
#include "machine/Aspi.h"
#include "sdk/transport/AspiHandle.h"
#include "sdk/transport/DeviceFile.h"
#include "sdk/transport/RunRequest.h"
#include "sdk/transport/SectorAccessInstance.h"

namespace transporttest {
namespace {

namespace aspi = machine::aspi;

class WinMeExecutorTest : public TransportTest {
protected:
    sdk::CSCSIExecWinMe& executor() {
        // dynamic_cast to a reference throws std::bad_cast if the chosen executor is not the
        // Windows Me one.
        return dynamic_cast<sdk::CSCSIExecWinMe&>(*sdk::ScsiExecutorChoice::Instance().Executor());
    }
    machine::sim::SimAspiLibrary& library() { return stack().aspi(); }

    // The request log holds other kinds of entries too, so only the ASPI ones are kept.
    std::vector<IoRequestRecord> aspiRequests() {
        std::vector<IoRequestRecord> out;
        for (const auto& r : requests())
            if (r.kind == IoRequestRecord::Kind::Aspi) out.push_back(r);
        return out;
    }

    // Opens the record's path of any kind and reads sector 3; true only when Read returns 0.
    bool readSector(Bytes& sector) {
        sdk::DeviceFile file(&record);
        file.Open(sdk::kPathKindAny);
        return sdk::GetSectorAccess().Read(file.Handle(), sector.data(), 3, 1) == 0;
    }
};

TEST_F(WinMeExecutorTest, EveryCommandFailsBeforeInitAndAfterUninit) {
    start(Family::WinMe);
    Bytes sector(512);
    // Before initAspi, neither the library nor the key sees the command.
    EXPECT_FALSE(readSector(sector));
    EXPECT_TRUE(aspiRequests().empty());
    EXPECT_EQ(key->commandCount(), 0u);

    initAspi();
    EXPECT_TRUE(readSector(sector));
    executor().Uninit();
    EXPECT_TRUE(logged("CSCSIExecWinMe::init ASAPI Dll unloaded"));
    EXPECT_EQ(library().loadCount(), 0);
    // After Uninit the library is unloaded and the read fails without reaching the key, so its
    // count stays at the 1 from the good read.
    EXPECT_FALSE(readSector(sector));
    EXPECT_EQ(key->commandCount(), 1u);
}

TEST_F(WinMeExecutorTest, NoHostAdaptersStillCountsAsASuccessfulInit) {
    start(Family::WinMe);
    stack().detachKey(keyId);
    ASSERT_TRUE(executor().Init());
    // With the key detached there are no adapters; Init still returns true, and the second byte of
    // SupportInfo (>> 8 & 0xFF) holds the no-adapters status.
    EXPECT_EQ(executor().SupportInfo() >> 8 & 0xFF, aspi::kStatusNoAdapters);
    EXPECT_TRUE(logged("CSCSIExecWinMe::init ASAPI Dll loaded"));
    EXPECT_EQ(library().loadCount(), 1);
}

// How the ASPI library is spoilt before Init.
struct SpoiltLibrary {
    friend void PrintTo(const SpoiltLibrary& c, std::ostream* out) { zdtest::printCase(c, out); }
    const char* name;
    // Applied after start and before Init.
    void (*spoil)(machine::sim::SimAspiLibrary&);
};

class FailedInitTest : public WinMeExecutorTest,
                       public ::testing::WithParamInterface<SpoiltLibrary> {};

// Every spoiled library must make Init fail, leave nothing loaded (loadCount 0), log the loading
// error and keep later reads failing.
TEST_P(FailedInitTest, FreesTheLibraryAndLogsIt) {
    os::DebugOutputCapture lines;  // this case's lines only
    start(Family::WinMe);
    GetParam().spoil(library());
    EXPECT_FALSE(executor().Init());
    EXPECT_FALSE(executor().IsLoaded());
    EXPECT_EQ(library().loadCount(), 0);
    EXPECT_NE(lines.text().find("CSCSIExecWinMe::init ERROR loading the ASAPI Dll\n"),
              std::string::npos);
    Bytes sector(512);
    EXPECT_FALSE(readSector(sector));
}

INSTANTIATE_TEST_SUITE_P(
    WinMeExecutor, FailedInitTest,
    ::testing::Values(
        SpoiltLibrary{"ErrorStatus",
                      [](machine::sim::SimAspiLibrary& l) {
                          l.forceSupportStatus(aspi::kStatusError);
                      }},
        SpoiltLibrary{"NoSendEntry",
                      [](machine::sim::SimAspiLibrary& l) {
                          l.removeEntryPoint(aspi::kSendCommand);
                      }},
        SpoiltLibrary{"NoInfoEntry",
                      [](machine::sim::SimAspiLibrary& l) {
                          l.removeEntryPoint(aspi::kGetSupportInfo);
                      }},
        SpoiltLibrary{"NoLibrary",
                      [](machine::sim::SimAspiLibrary& l) { l.setInstalled(false); }}),
    zdtest::CaseName());

TEST_F(WinMeExecutorTest, TheRequestBlockAddressesTheKeyAndPostsByEvent) {
    start(Family::WinMe);
    initAspi();
    key->storage()->write(3, Bytes(512, 0xC3));
    Bytes sector(512);
    ASSERT_TRUE(readSector(sector));
    EXPECT_EQ(sector, Bytes(512, 0xC3));

    const auto sent = aspiRequests();
    ASSERT_EQ(sent.size(), 1u);
    const Bytes& srb = sent[0].input;
    ASSERT_EQ(srb.size(), 80u);
    // The 80-byte block: command 2 at byte 0, adapter at 2, flags at 3 (0x08 data in with 0x40
    // event posting), target 8, unit 9, length 512 at 12, buffer address at 16, sense length 14 at
    // 20, CDB length 10 at 21, event at 24, and the READ(10) CDB of sector 3 at 48.
    EXPECT_EQ(srb[0], 2);           // execute SCSI command
    EXPECT_EQ(srb[2], 0);           // host adapter
    EXPECT_EQ(srb[3], 0x08 | 0x40); // data in, post by event
    EXPECT_EQ(srb[8], 0);           // target
    EXPECT_EQ(srb[9], 0);           // lun
    EXPECT_EQ(le32(srb, 12), 512u);
    EXPECT_NE(le32(srb, 16), 0u);
    EXPECT_EQ(srb[20], 14);         // sense length
    EXPECT_EQ(srb[21], 10);         // CDB length
    EXPECT_NE(le32(srb, 24), 0u);   // the event
    EXPECT_EQ(slice(srb, 48, 10), (Bytes{0x28, 0, 0, 0, 0, 3, 0, 0, 1, 0}));
    EXPECT_EQ(sent[0].error, aspi::kStatusCompleted);
    // Any address-window mapping made for the command is gone once the read returns.
    EXPECT_EQ(machine::addressWindow().mappedCount(), 0u);
}

TEST_F(WinMeExecutorTest, ASecondKeyIsReachedOnItsOwnAdapter) {
    start(Family::WinMe);
    auto other = std::make_shared<SimKey>();
    const AttachedKeyId otherId = stack().attachKey(KeyAttachment::removable('G', other));
    initAspi();
    sdk::DeviceRecord otherRecord;
    fillRecord(otherRecord, otherId);
    // The second key's path is adapter 01, target 00 in the "adapter:target" form, so it is
    // reached on its own adapter.
    EXPECT_EQ(otherRecord.Path(0), "01:00");
    sdk::DeviceFile file(&otherRecord);
    file.Open(sdk::kPathKindRemovable);
    Bytes sector(512);
    ASSERT_EQ(sdk::GetSectorAccess().Write(file.Handle(), Bytes(512, 7).data(), 9, 1), 0u);
    EXPECT_EQ(other->commandCount(), 1u);
    EXPECT_EQ(key->commandCount(), 0u);
    // A write sets flag 0x10 (data out) instead of 0x08, still with event posting.
    EXPECT_EQ(aspiRequests().back().input[3], 0x10 | 0x40);  // data out
}

TEST_F(WinMeExecutorTest, AFailedCommandAndAVanishedKeyFail) {
    start(Family::WinMe);
    initAspi();
    Bytes sector(512);
    // failCommand(1) makes the key fail its next command, which comes back as the ASPI error
    // status; after goAway the read fails as well.
    key->failCommand(1);
    EXPECT_FALSE(readSector(sector));
    EXPECT_EQ(aspiRequests().back().error, aspi::kStatusError);
    key->goAway();
    EXPECT_FALSE(readSector(sector));
}

TEST_F(WinMeExecutorTest, AnExceptionInTheLibraryIsCaughtAndLogged) {
    start(Family::WinMe);
    initAspi();
    library().throwOnSend(true);
    Bytes sector(512);
    EXPECT_FALSE(readSector(sector));
    EXPECT_TRUE(logged("CSCSIExecWinMe::Exec - Exception - SCSI execution failed"));
    // Even when the library throws, the command's address-window mappings are released, and reads
    // work again once throwing stops.
    EXPECT_EQ(machine::addressWindow().mappedCount(), 0u);
    library().throwOnSend(false);
    EXPECT_TRUE(readSector(sector));
}

TEST_F(WinMeExecutorTest, ACommandCompletedAtOnceNeedsNoWait) {
    start(Family::WinMe);
    initAspi();
    // The library completes the command inside the send, so the executor must not wait for an
    // event that is already set.
    library().completeSynchronously(true);
    Bytes sector(512);
    EXPECT_TRUE(readSector(sector));
}

TEST_F(WinMeExecutorTest, CommandsFromSeveralThreadsAreSerialised) {
    start(Family::WinMe);
    initAspi();
    std::vector<std::thread> threads;
    std::atomic<int> good{0};
    // Four threads each write their own sector t (filled with byte t) ten times; all 4 × 10 = 40
    // writes must succeed.
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            sdk::DeviceFile file(&record);
            file.Open(sdk::kPathKindAny);
            for (int i = 0; i < 10; ++i) {
                Bytes data(512, static_cast<uint8_t>(t));
                good += sdk::GetSectorAccess().Write(file.Handle(), data.data(), t, 1) == 0;
            }
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(good, 40);
}

TEST(AspiHandle, PathsAndHandlesCarryAdapterAndTarget) {
    // "03:12" parses as adapter 3 and target 12, and packing then unpacking a handle gives the
    // same pair back.
    const auto address = sdk::ParseAspiPath("03:12");
    ASSERT_TRUE(address);
    EXPECT_EQ(address->adapter, 3);
    EXPECT_EQ(address->target, 12);
    const auto unpacked = sdk::UnpackAspiHandle(sdk::PackAspiHandle(*address));
    ASSERT_TRUE(unpacked);
    EXPECT_EQ(unpacked->adapter, 3);
    EXPECT_EQ(unpacked->target, 12);
    // The packed handle keeps the adapter in its low byte.
    EXPECT_EQ(sdk::PackAspiHandle(*address) & 0xFF, 3);
    // Both fields must be present and made of decimal digits, each two digits in the colon form.
    for (const char* bad : {"", "0", "03:1", "0a:12", "03:x2"})
        EXPECT_FALSE(sdk::ParseAspiPath(bad)) << bad;
    EXPECT_TRUE(sdk::ParseAspiPath("000001"));  // the connection handling's six-digit names
    // 0x104 and the invalid handle both fail to unpack, so ordinary handles are not taken for ASPI
    // ones.
    EXPECT_FALSE(sdk::UnpackAspiHandle(0x104));  // an ordinary file handle
    EXPECT_FALSE(sdk::UnpackAspiHandle(machine::kInvalidHandle));
}

}  // namespace
}  // namespace transporttest
