// datakite-format's failure handling: a write the key refuses ends the run with the
// application's failure text, without the window's "Press OK", and exit status 1; the same
// tool then formats the key once it writes again, which fsck.fat accepts.
#include <gtest/gtest.h>

#include <sstream>

#include "FormatCommand.h"
#include "KeyOptions.h"
#include "SimulatedDatakite.h"
#include "ToolTestSupport.h"
#include "common/HeldTime.h"
#include "machine/sim/key/SimKey.h"

namespace dktest {
namespace {

TEST(DatakiteFormatFailure, AWriteFailureIsToldInTerminalWordsAndASecondRunFormats) {
    // Time moves whenever a thread sleeps: the run's retries take no real seconds.
    zdtest::HeldTime time;
    time.drive(1);
    std::ostringstream out, progress;
    const dkformat::QuietDebugOutput quiet(true, progress);  // the SDK's lines stay off the output
    ScratchFolder folder;
    const dkformat::KeySpec described = SixtyFourMegabyteKey(folder / "key.img");
    std::string error;
    auto key = AcceptedKey(described, error);
    ASSERT_TRUE(key) << error;
    dkformat::ToolOptions options;
    options.label = "AGAIN";

    key->Key().failWritesAt(0);
    const auto failed = dkformat::RunJob(options, std::nullopt, key->Handle(), progress);
    EXPECT_EQ(dkformat::TellOutcome(failed, out), dkformat::kExitFormatFailed);
    EXPECT_EQ(out.str(), "Failed to format the Datakite. Please contact customer support.\n");

    key->Key().clearFaults();
    std::ostringstream again;
    const auto formatted = dkformat::RunJob(options, std::nullopt, key->Handle(), progress);
    EXPECT_EQ(dkformat::TellOutcome(formatted, again), dkformat::kExitFormatted);
    EXPECT_EQ(again.str(), "Your Datakite was formated successfully. \n");
    key.reset();
    const FsckResult fsck = CheckPartition(folder / "key.img");
    EXPECT_TRUE(fsck.remarks.empty()) << fsck.output;
}

}  // namespace
}  // namespace dktest
