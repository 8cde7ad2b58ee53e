/*
 * Exercises SdkInit and SdkFini against simulated machines and reads what the SDK logs through an
 * os::DebugOutputCapture. The fixture keeps only lines starting with "[RIDIDO] ". splitLine breaks
 * such a line into thread, clock time and message, and clockText formats a time the way those
 * lines do. The tests start and stop the SDK, then check the log lines, the PlatformInfo singleton
 * and the started flag. TearDown stops the SDK and clears the current machine, so no test inherits
 * another test's state.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "common/HeldTime.h"
#include "machine/Machine.h"
#include "machine/sim/SimMachine.h"
#include "os/Clock.h"
#include "os/DebugOutput.h"
#include "os/Process.h"
#include "sdk/discovery/SdkInit.h"
#include "sdk/core/PlatformInfo.h"
#include "sdk/support/Log.h"
#include "sdk/support/Singleton.h"

namespace sdk {
namespace {

using machine::sim::Family;
using machine::sim::SimMachine;

class SdkInitTest : public ::testing::Test {
protected:
    // SdkFini runs here even when the test has already stopped the SDK, because a second stop is
    // expected to do nothing.
    void TearDown() override {
        SdkFini();
        machine::setCurrent(nullptr);
    }

    // The lines of the capture that come from the SDK's sink.
    std::vector<std::string> sdkLines() const {
        std::vector<std::string> out;
        for (const auto& line : capture.lines())
            if (line.rfind("[RIDIDO] ", 0) == 0) out.push_back(line);
        return out;
    }

    os::DebugOutputCapture capture;
};

// The parts of a line of the form "[RIDIDO] [thread][hh:mm:ss]: message".
struct LineParts {
    std::string thread, time, message;
};

// Returns nullopt unless the thread is a non-empty run of digits and the time is exactly hh:mm:ss
// followed by "]: ". For "[RIDIDO] [12][09:05:07]: hi" the head is 10 characters, threadEnd is 12,
// the time is read from 14, "]: " is checked at 22 and the message starts at 25.
std::optional<LineParts> splitLine(const std::string& line) {
    const std::string head = "[RIDIDO] [";
    if (line.rfind(head, 0) != 0) return std::nullopt;
    const size_t threadEnd = line.find("][", head.size());
    if (threadEnd == std::string::npos || threadEnd == head.size()) return std::nullopt;
    LineParts parts;
    parts.thread = line.substr(head.size(), threadEnd - head.size());
    if (parts.thread.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
    parts.time = line.substr(threadEnd + 2, 8);
    if (line.compare(threadEnd + 10, 3, "]: ") != 0) return std::nullopt;
    for (size_t i = 0; i < parts.time.size(); ++i) {
        const bool colon = i == 2 || i == 5;
        const char c = parts.time[i];
        if (colon ? c != ':' : (c < '0' || c > '9')) return std::nullopt;
    }
    parts.message = line.substr(threadEnd + 13);
    return parts;
}

std::string clockText(std::time_t t) {
    const std::tm tm = os::localTime(t);
    char text[16];
    // Uses the same hh:mm:ss layout as the log lines, built from local time.
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", tm.tm_hour, tm.tm_min, tm.tm_sec);
    return text;
}

TEST_F(SdkInitTest, StartAndStopLogTheirLines) {
    // Held time: a loaded machine cannot carry the lines into another second than the test saw.
    zdtest::HeldTime time;
    SimMachine::install(Family::WinXP);
    const std::time_t before = os::wallTime();
    ASSERT_EQ(SdkInit(), kResultSuccess);
    SdkFini();
    const std::time_t after = os::wallTime();

    const auto lines = sdkLines();
    ASSERT_EQ(lines.size(), 2u) << capture.text();
    const std::string thread = std::to_string(os::threadId());
    const std::string process = std::to_string(os::processId());
    const std::string messages[] = {
        "SDK init, library version 4.0.0.58, process " + process,
        "SDK fini, process " + process,
    };
    for (size_t i = 0; i < 2; ++i) {
        const auto parts = splitLine(lines[i]);
        ASSERT_TRUE(parts) << lines[i];
        EXPECT_EQ(parts->thread, thread);
        // The wall clock may tick between the two readings, so either second is accepted as the
        // time of the line.
        EXPECT_TRUE(parts->time == clockText(before) || parts->time == clockText(after))
            << parts->time;
        EXPECT_EQ(parts->message, messages[i]);
    }
    // Every line, the last one included, ends with a newline.
    EXPECT_EQ(capture.text().back(), '\n');
}

TEST_F(SdkInitTest, EachStartDetectsThePlatformOfTheCurrentMachine) {
    const std::pair<Family, uint32_t> runs[] = {
        {Family::WinXP, kPlatformTypeWinXP},
        {Family::Win98, kPlatformTypeWin98},
        {Family::Win2000Sp3, kPlatformTypeWin2000},
        {Family::WinMe, kPlatformTypeWinMe},
    };
    for (const auto& [family, type] : runs) {
        SimMachine::install(family);
        ASSERT_EQ(SdkInit(), kResultSuccess);
        // Every start rebuilds the singleton, so the detected type follows the machine installed
        // just before that start.
        ASSERT_NE(Singleton<PlatformInfo>::InstanceIfCreated(), nullptr) << "made at start";
        EXPECT_EQ(PlatformInfo::Instance().PlatformType(), type);
        SdkFini();
        EXPECT_EQ(Singleton<PlatformInfo>::InstanceIfCreated(), nullptr) << "released at stop";
    }
    // One line each, never doubled by a sink registered twice.
    EXPECT_EQ(sdkLines().size(), 2 * std::size(runs));
}

TEST_F(SdkInitTest, StartingTwiceOrStoppingAStoppedSdkDoesNothing) {
    // Stopping before any start logs nothing.
    SdkFini();
    EXPECT_TRUE(sdkLines().empty());
    SimMachine::install(Family::WinXP);
    ASSERT_EQ(SdkInit(), kResultSuccess);
    // The second start succeeds but writes no second line.
    ASSERT_EQ(SdkInit(), kResultSuccess);
    EXPECT_TRUE(SdkStarted());
    EXPECT_EQ(sdkLines().size(), 1u);
    SdkFini();
    SdkFini();
    EXPECT_FALSE(SdkStarted());
    EXPECT_EQ(sdkLines().size(), 2u);
}

TEST_F(SdkInitTest, OnAMachineThatKnowsNothingThePlatformIsUnknown) {
    // With no current machine the start still succeeds, and detection finds nothing and reports
    // unknown.
    machine::setCurrent(nullptr);
    ASSERT_EQ(SdkInit(), kResultSuccess);
    EXPECT_EQ(PlatformInfo::Instance().PlatformType(), kPlatformTypeUnknown);
}

TEST_F(SdkInitTest, SdkMessagesBetweenStartAndStopUseTheSdkLineFormat) {
    SimMachine::install(Family::WinXP);
    ASSERT_EQ(SdkInit(), kResultSuccess);
    // Drops the start line so that only the lines logged below are counted.
    capture.clear();
    RIDIDO_LOG(kLogError, "CHIDHandleMgr - %s", "mutex");
    RIDIDO_LOG(0x400, "no such level");  // no sink for it: nothing
    const auto lines = sdkLines();
    ASSERT_EQ(lines.size(), 1u) << capture.text();
    EXPECT_TRUE(lines[0].ends_with("]: CHIDHandleMgr - mutex")) << lines[0];
}

}  // namespace
}  // namespace sdk
