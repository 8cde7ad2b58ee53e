// The engine called again, 1000 ms apart, at most six times; what the window hears meanwhile.
#include "JobFixture.h"
#include "KeyImage.h"
#include "machine/sim/plug/FactoryVolume.h"

#include <fstream>
#include <sstream>
#include <tuple>

namespace jobtest {
namespace {

using namespace bootutility::job;

class RetryTest : public JobTest {
protected:
    std::string imageBytes() const {
        std::ifstream in(folder / "key.img", std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }
    void SetUp() override {
        KeySettings settings = keySettings(65536);
        start(Family::WinXP, settings);
        // What the window hears is noted with the number of Format calls made by then.
        target.note = [this](uint32_t) { return lockRequests(); };
    }
};

// Bootable or plain.
class Retries : public RetryTest, public ::testing::WithParamInterface<bool> {};

// Another program keeps the volume open, so the engine cannot take it offline: 7 each time. The
// run tells the window once, when the sixth call has failed: "press Start again" is true then.
TEST_P(Retries, AVolumeInUseIsTriedSixTimesAndReportedOnceAtTheEnd) {
    ASSERT_NE(stack().holdVolumeOpen('E'), 0u);
    run(GetParam());
    const auto ticks = lockTicks();
    ASSERT_EQ(ticks.size(), 6u);
    for (size_t i = 1; i < ticks.size(); ++i)
        EXPECT_GE(ticks[i] - ticks[i - 1], CFormatJob::kRetryPauseMs) << "between calls " << i;
    EXPECT_EQ(target.pairs(), (std::vector<std::pair<uint32_t, uint32_t>>{
                                  {kReportError, kFormatErrorVolumeInUse}}));
    EXPECT_EQ(target.finals()[0].noted, 6u);
    EXPECT_EQ(writes(), 0u);
}

// A write the key refuses: the engine says so at once, the calls go on, and the window hears of
// it once, after the last call; nothing is written after that.
TEST_P(Retries, AFailureInsideTheEngineIsReportedOnceAfterTheLastCall) {
    key->failWritesAt(0);
    target.note = [this](uint32_t) { return writes(); };
    run(GetParam());
    EXPECT_EQ(lockRequests(), 6u);
    const auto finals = target.finals();
    ASSERT_EQ(finals.size(), 1u);
    EXPECT_EQ(finals[0], (Posted{kReportError, kFormatErrorGeneral, 0, 0}));
    EXPECT_EQ(finals[0].noted, writes()) << "a write after the failure was told";
}

// The first call fails at the root directory, after the FATs; the second call goes through. The
// failure is mended, so it is never told: one outcome, done.
TEST_P(Retries, AFormatThatSucceedsOnASecondCallEndsDoneAlone) {
    run(GetParam());  // a first format shows where the root directory lies
    const KeyImage image(folder / "key.img");
    const Sector bs = image.bootSector();
    const uint32_t root = image.partitionStart() + 1 + 2 * uint32_t(get16(bs, 0x16));
    target.clear();
    pc->storageStack().requestLog().clear();
    key->makeNotReady(0);  // back from the first format at once
    key->failWritesAt(root);
    target.note = [this](uint32_t message) {
        if (message == kReportProgress && lockRequests() == 2) key->clearFaults();
        return lockRequests();
    };
    run(GetParam());
    EXPECT_EQ(lockRequests(), 2u);
    const auto finals = target.finals();
    ASSERT_EQ(finals.size(), 1u);
    EXPECT_EQ(finals[0], (Posted{kReportDone, 0, 0, 0}));
    EXPECT_EQ(finals[0].noted, 2u);
}

INSTANTIATE_TEST_SUITE_P(Runs, Retries, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Bootable" : "Plain"; });

// A run that is refused or fails leaves the key as it was, byte for byte: no label is set on
// a volume the format never wrote. Bootable or plain, and how the run fails.
enum class Failure { VolumeInUse, FirstWriteRefused };

class FailedRuns : public RetryTest,
                   public ::testing::WithParamInterface<std::tuple<bool, Failure>> {};

TEST_P(FailedRuns, LeaveTheKeyAsItWas) {
    const auto [bootable, failure] = GetParam();
    ASSERT_TRUE(machine::sim::writeFactoryVolume(*key->storage(), 65536, 0x5EED));
    const std::string before = imageBytes();
    uint32_t code = 0;
    switch (failure) {
        case Failure::VolumeInUse:
            stack().holdVolumeOpen('E');
            code = kFormatErrorVolumeInUse;
            break;
        case Failure::FirstWriteRefused:
            key->failWritesAt(0);
            code = kFormatErrorGeneral;
            break;
    }
    run(bootable, "NEWLABEL");
    EXPECT_EQ(target.finals(), (std::vector<Posted>{{kReportError, code, 0, 0}}));
    EXPECT_TRUE(imageBytes() == before) << "the key changed";
}

INSTANTIATE_TEST_SUITE_P(
    Runs, FailedRuns,
    ::testing::Combine(::testing::Values(false, true),
                       ::testing::Values(Failure::VolumeInUse, Failure::FirstWriteRefused)),
    [](const ::testing::TestParamInfo<std::tuple<bool, Failure>>& info) {
        const std::string run = std::get<0>(info.param) ? "Bootable" : "Plain";
        return run + (std::get<1>(info.param) == Failure::VolumeInUse ? "_VolumeInUse"
                                                                      : "_FirstWriteRefused");
    });

}  // namespace
}  // namespace jobtest
