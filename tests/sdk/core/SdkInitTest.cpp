#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <string>
#include <vector>

#include "machine/Machine.h"
#include "machine/sim/SimMachine.h"
#include "os/Clock.h"
#include "os/DebugOutput.h"
#include "os/Process.h"
#include "sdk/core/SdkInit.h"
#include "sdk/discovery/PlatformInfo.h"
#include "sdk/support/Log.h"
#include "sdk/support/Singleton.h"

namespace sdk {
namespace {

using machine::sim::Family;
using machine::sim::SimMachine;

class SdkInitTest : public ::testing::Test {
protected:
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

std::string clockText(std::time_t t) {
    const std::tm tm = os::localTime(t);
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", tm.tm_hour, tm.tm_min, tm.tm_sec);
    return text;
}

TEST_F(SdkInitTest, StartAndStopLogTheirLines) {
    SimMachine::install(Family::WinXP);
    const std::time_t before = os::wallTime();
    ASSERT_EQ(SdkInit(), kResultSuccess);
    SdkFini();
    const std::time_t after = os::wallTime();

    const auto lines = sdkLines();
    ASSERT_EQ(lines.size(), 2u) << capture.text();
    const std::string thread = std::to_string(os::threadId());
    const std::string process = std::to_string(os::processId());
    const std::regex form(R"(\[RIDIDO\] \[(\d+)\]\[(\d\d:\d\d:\d\d)\]: (.*))");
    const std::string messages[] = {
        "SDK init, library version 4.0.0.58, process " + process,
        "SDK fini, process " + process,
    };
    for (size_t i = 0; i < 2; ++i) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(lines[i], m, form)) << lines[i];
        EXPECT_EQ(m[1], thread);
        EXPECT_TRUE(m[2] == clockText(before) || m[2] == clockText(after)) << m[2];
        EXPECT_EQ(m[3], messages[i]);
    }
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
        ASSERT_NE(Singleton<PlatformInfo>::InstanceIfCreated(), nullptr) << "made at start";
        EXPECT_EQ(PlatformInfo::Instance().PlatformType(), type);
        SdkFini();
        EXPECT_EQ(Singleton<PlatformInfo>::InstanceIfCreated(), nullptr) << "released at stop";
    }
    // One line each, never doubled by a sink registered twice.
    EXPECT_EQ(sdkLines().size(), 2 * std::size(runs));
}

TEST_F(SdkInitTest, StartingTwiceOrStoppingAStoppedSdkDoesNothing) {
    SdkFini();
    EXPECT_TRUE(sdkLines().empty());
    SimMachine::install(Family::WinXP);
    ASSERT_EQ(SdkInit(), kResultSuccess);
    ASSERT_EQ(SdkInit(), kResultSuccess);
    EXPECT_TRUE(SdkStarted());
    EXPECT_EQ(sdkLines().size(), 1u);
    SdkFini();
    SdkFini();
    EXPECT_FALSE(SdkStarted());
    EXPECT_EQ(sdkLines().size(), 2u);
}

TEST_F(SdkInitTest, OnAMachineThatKnowsNothingThePlatformIsUnknown) {
    machine::setCurrent(nullptr);
    ASSERT_EQ(SdkInit(), kResultSuccess);
    EXPECT_EQ(PlatformInfo::Instance().PlatformType(), kPlatformTypeUnknown);
}

TEST_F(SdkInitTest, SdkMessagesBetweenStartAndStopUseTheSdkLineFormat) {
    SimMachine::install(Family::WinXP);
    ASSERT_EQ(SdkInit(), kResultSuccess);
    capture.clear();
    RIDIDO_LOG(kLogError, "CHIDHandleMgr - %s", "mutex");
    RIDIDO_LOG(0x400, "no such level");  // no sink for it: nothing
    const auto lines = sdkLines();
    ASSERT_EQ(lines.size(), 1u) << capture.text();
    EXPECT_TRUE(lines[0].ends_with("]: CHIDHandleMgr - mutex")) << lines[0];
}

}  // namespace
}  // namespace sdk
