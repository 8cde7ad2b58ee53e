// The cause datakite-format adds after the application's failure text: what it knows and the
// window does not say.
#include <gtest/gtest.h>

#include <cerrno>
#include <sstream>
#include <string>
#include <vector>

#include "FailureCause.h"
#include "FormatCommand.h"
#include "SimulatedDatakite.h"
#include "ToolTestSupport.h"
#include "common/HeldTime.h"
#include "machine/sim/key/SimKey.h"

namespace dktest {
namespace {

using Args = std::vector<std::string>;

TEST(DatakiteFormatCause, EachFactHasItsLine) {
    struct CauseCase {
        dkformat::FailureFacts facts;
        const char* line;
    };
    const CauseCase cases[] = {
        {{}, ""},
        {{true, 0, false}, "datakite-format: cause: the image is too small to hold a FAT volume\n"},
        {{false, ENOSPC, false}, "datakite-format: cause: the disk that holds the image is full\n"},
        {{false, EIO, false},
         "datakite-format: cause: the image could not be written: Input/output error\n"},
        {{false, 0, true}, "datakite-format: cause: the key went away during the format\n"},
        // A key that left refuses every write after: its going is the cause.
        {{false, ENOSPC, true}, "datakite-format: cause: the key went away during the format\n"},
    };
    for (const CauseCase& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(dkformat::CauseLine(c.facts), c.line);
    }
}

// The key is pulled in the middle of the run, or only refuses a write: the first is told as the
// cause, the second has none to tell beyond the application's text.
TEST(DatakiteFormatCause, AKeyThatWentAwayIsTheCause) {
    struct FaultCase {
        bool pulled;
        const char* cause;
    };
    const FaultCase cases[] = {
        {true, "datakite-format: cause: the key went away during the format\n"},
        {false, ""},
    };
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(c.pulled ? "pulled" : "write refused");
        zdtest::HeldTime time;
        time.drive(1);
        std::ostringstream progress;
        const dkformat::QuietDebugOutput quiet(true, progress);
        ScratchFolder folder;
        const dkformat::KeySpec described = SixtyFourMegabyteKey(folder / "key.img");
        std::string error;
        auto key = AcceptedKey(described, error);
        ASSERT_TRUE(key) << error;
        if (c.pulled) {
            key->Key().goAwayDuringWriteTo(100);  // within the FATs
        } else {
            key->Key().failWritesAt(100);
        }
        const dkformat::ToolOptions options;
        std::ostringstream out;
        const auto finals = dkformat::RunJob(options, std::nullopt, key->Handle(), progress);
        ASSERT_EQ(dkformat::TellOutcome(finals, out), dkformat::kExitFormatFailed);
        EXPECT_EQ(dkformat::CauseLine(dkformat::FactsOfSimulatedRun(*key, described, options)),
                  c.cause);
    }
}

// The engine's own refusal of a key too small, at both sides of the smallest volume: the tool's
// reckoning and the engine's agree, with the key's track and with a custom one.
TEST(DatakiteFormatCause, AnImageTooSmallIsTold) {
    struct SizeCase {
        Args args;
        bool formats;
    };
    const SizeCase cases[] = {
        {{"--size", "101s"}, false},
        {{"--size", "102s"}, true},
        {{"--size", "70s", "--custom-geometry", "6/32"}, false},
        {{"--size", "71s", "--custom-geometry", "6/32"}, true},
    };
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(c.args[1]);
        ScratchFolder folder;
        Args args{"--image", (folder / "key.img").string()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const auto run = RunDatakiteFormat(args);
        EXPECT_EQ(run.exitCode, c.formats ? 0 : 1) << run.output;
        const std::string cause = "Failed to format the Datakite. Please contact customer "
                                  "support.\ndatakite-format: cause: the image is too small to "
                                  "hold a FAT volume\n";
        EXPECT_EQ(run.output.find(cause) != std::string::npos, !c.formats) << run.output;
    }
}

}  // namespace
}  // namespace dktest
