// How runs end: always with one final report, whatever ended them, a second run as much as the
// first; and a job destroyed during a run waits for its end.
#include "JobFixture.h"
#include "KeyImage.h"

#include "machine/LastError.h"
#include "machine/SystemErrors.h"
#include "sdk/transport/WaitForReady.h"

#include <stdexcept>
#include <thread>

namespace jobtest {
namespace {

using namespace bootutility::job;

// Later than the job waits for the key to answer again after its FormatDone.
constexpr uint32_t kTooLateForTheSystemFiles = sdk::kReadyWaitLimitMs + 500;

TEST_F(JobTest, EachRunReportsAFailureEvenAfterAnEarlierOneWasReported) {
    KeySettings settings = keySettings(65536);
    settings.notReadyMsAfterFormatDone = kTooLateForTheSystemFiles;
    start(Family::WinXP, settings);
    run(true);
    ASSERT_EQ(target.finals(), (std::vector<Posted>{{kReportError, 0, 0, 0}}));
    run(true);
    EXPECT_EQ(target.finals(), (std::vector<Posted>{{kReportError, 0, 0, 0},
                                                    {kReportError, 0, 0, 0}}));
}

// The key comes back later than the job waits for it: no system file, one general failure
// after the wait.
TEST_F(JobTest, AKeyThatStaysNotReadyGetsNoSystemFiles) {
    KeySettings settings = keySettings(65536);
    settings.notReadyMsAfterFormatDone = kTooLateForTheSystemFiles;
    start(Family::WinXP, settings);
    run(true);
    const auto finals = target.finals();
    ASSERT_EQ(finals, (std::vector<Posted>{{kReportError, kFormatErrorGeneral, 0, 0}}));
    EXPECT_GE(finals[0].tick - lockTicks().back(), sdk::kReadyWaitLimitMs);
    key->makeNotReady(0);
    machine::Handle probe = stack().createFile("E:\\QORBIO.COM", machine::kGenericRead, 0,
                                               machine::kOpenExisting, 0);
    EXPECT_EQ(probe, machine::kInvalidHandle);  // the volume is there, the file is not
    EXPECT_EQ(machine::getLastError(), machine::kErrorFileNotFound);
}

// The first call to the engine fails at the root directory and says so; the second goes
// through, and then the system files cannot be written: the run ends on that, code 0, once.
TEST_F(JobTest, SystemFilesThatFailAfterAMendedFormatAreTheRunsOneOutcome) {
    KeySettings settings = keySettings(65536);
    settings.notReadyMsAfterFormatDone = kTooLateForTheSystemFiles;
    start(Family::WinXP, settings);
    run(true);  // a first format shows where the root directory lies
    const Sector bs = KeyImage(folder / "key.img").bootSector();
    const uint32_t root = KeyImage(folder / "key.img").partitionStart() + 1 + 2 * get16(bs, 0x16);
    target.clear();
    pc->storageStack().requestLog().clear();
    key->makeNotReady(0);
    key->failWritesAt(root);
    target.note = [this](uint32_t message) {
        if (message == kReportProgress && lockRequests() == 2) key->clearFaults();
        return lockRequests();
    };
    run(true);
    EXPECT_EQ(lockRequests(), 2u);
    const auto finals = target.finals();
    ASSERT_EQ(finals, (std::vector<Posted>{{kReportError, kFormatErrorGeneral, 0, 0}}));
    EXPECT_EQ(finals[0].noted, 2u);
    key->makeNotReady(0);
    EXPECT_TRUE(KeyImage(folder / "key.img").rootEntries().empty());
}

// A key that takes its time after FormatDone, longer than the attempts to create a system file
// reach but within the readiness wait, is waited for: the system files and the system's label
// step find it ready, and the run ends well. The boot sector's label, blank-padded, is the
// system's (the engine pads it with zeros).
class SlowKeyTest : public JobTest, public ::testing::WithParamInterface<bool> {};

TEST_P(SlowKeyTest, IsWaitedForAndGetsItsLabel) {
    constexpr uint32_t kBackAfterMs = 10000;
    const bool bootable = GetParam();
    KeySettings settings = keySettings(65536);
    settings.notReadyMsAfterFormatDone = kBackAfterMs;
    start(Family::WinXP, settings);
    run(bootable, "SLOWKEY");
    const auto finals = target.finals();
    ASSERT_EQ(finals, (std::vector<Posted>{{kReportDone, 0, 0, 0}}));
    EXPECT_GE(finals[0].tick - lockTicks().back(), kBackAfterMs);
    const KeyImage image(folder / "key.img");
    const Sector bs = image.bootSector();
    EXPECT_EQ(std::string(bs.begin() + 0x2B, bs.begin() + 0x2B + 11), "SLOWKEY    ");
    std::vector<std::string> names;
    for (const RootEntry& e : image.rootEntries()) names.push_back(e.name);
    const std::vector<std::string> expected =
        bootable ? std::vector<std::string>{"QORBIO  COM", "QORDOS  COM", "COMMAND COM",
                                            "SLOWKEY    "}
                 : std::vector<std::string>{"SLOWKEY    "};
    EXPECT_EQ(names, expected);
    if (!haveFatTools()) GTEST_SKIP() << "fsck.fat and mtools are not installed";
    EXPECT_TRUE(image.fsckAccepts("SLOWKEY"));
}

INSTANTIATE_TEST_SUITE_P(Runs, SlowKeyTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Bootable" : "Plain"; });

TEST_F(JobTest, ARunEndedByAnExceptionReportsAGeneralFailure) {
    KeySettings settings = keySettings(65536);
    start(Family::WinXP, settings);
    const auto companion = pc->simTopLevelWindows().addWindow("Bundlor Dialog");
    bool thrown = false;
    target.note = [&thrown](uint32_t message) -> size_t {
        if (message == kReportProgress && !thrown) {
            thrown = true;
            throw std::runtime_error("the window is gone");
        }
        return 0;
    };
    run(true);
    EXPECT_EQ(target.pairs(), (std::vector<std::pair<uint32_t, uint32_t>>{
                                  {kReportError, kFormatErrorGeneral}}));
    EXPECT_EQ(writes(), 0u);
    ASSERT_EQ(companion->messages().size(), 2u);  // paused, and resumed all the same
    EXPECT_EQ(companion->messages()[1].wParam, kCompanionResumeCommand);
    EXPECT_NE(capture.text().find("CException"), std::string::npos) << capture.text();
}

TEST_F(JobTest, DestroyingTheJobDuringARunWaitsForTheRunsEnd) {
    KeySettings settings = keySettings(65536);
    start(Family::WinXP, settings);
    const auto companion = pc->simTopLevelWindows().addWindow("Bundlor Dialog");
    job->SetLabel("CLOSING");
    job->SetKey(sdk::DeviceHandle(&record));
    job->SetReportSink(&target);
    ASSERT_TRUE(job->Start());
    while (companion->messages().empty()) std::this_thread::yield();  // the run is under way
    job.reset();  // the window closes
    EXPECT_EQ(target.finals(), (std::vector<Posted>{{kReportDone, 0, 0, 0}}));
    EXPECT_EQ(companion->messages().size(), 2u);
}

TEST_F(JobTest, OneRunAtATime) {
    KeySettings settings = keySettings(65536);
    start(Family::WinXP, settings);
    const auto companion = pc->simTopLevelWindows().addWindow("Bundlor Dialog");
    job->SetKey(sdk::DeviceHandle(&record));
    job->SetReportSink(&target);
    ASSERT_TRUE(job->Start());
    EXPECT_FALSE(job->Start());
    job->Wait();
    EXPECT_FALSE(job->IsRunning());
    EXPECT_TRUE(job->Start());  // the ended run's thread is joined, a new one starts
    job->Wait();
    EXPECT_EQ(target.finals().size(), 2u);
    EXPECT_EQ(companion->messages().size(), 4u);
}

}  // namespace
}  // namespace jobtest
