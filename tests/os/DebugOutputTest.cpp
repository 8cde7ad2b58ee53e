/*
 * Checks that debugOutput text reaches the innermost live DebugOutputCapture, or a hook set with
 * setDebugOutputHook, which returns the hook it replaced so it can be put back. text() is the raw
 * concatenation, and lines() splits it at newlines.
 */
#include "os/DebugOutput.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

TEST(DebugOutputTest, CaptureCollectsTextAndSplitsLines) {
    os::DebugOutputCapture capture;
    os::debugOutput("first");
    os::debugOutput(" line\nsecond\n");
    os::debugOutput("partial");
    EXPECT_EQ(capture.text(), "first line\nsecond\npartial");
    // The newline ending "second" produces no empty line, and "partial" without a newline still
    // counts as a line.
    EXPECT_EQ(capture.lines(), (std::vector<std::string>{"first line", "second", "partial"}));
    capture.clear();
    EXPECT_EQ(capture.text(), "");
}

TEST(DebugOutputTest, CapturesNestAndTheOuterOneResumes) {
    os::DebugOutputCapture outer;
    os::debugOutput("a");
    {
        os::DebugOutputCapture inner;
        os::debugOutput("b");
        EXPECT_EQ(inner.text(), "b");
    }
    os::debugOutput("c");
    // While inner lived, "b" went only to it.
    EXPECT_EQ(outer.text(), "ac");
}

TEST(DebugOutputTest, AHookReceivesTheTextUntilThePreviousOneIsPutBack) {
    os::DebugOutputCapture capture;
    std::string seen;
    os::DebugOutputHook previous = os::setDebugOutputHook([&](std::string_view t) { seen.append(t); });
    os::debugOutput("x");
    // Putting the previous hook back returns the lambda, so mine is non-empty, and "y" then
    // reaches the capture again.
    os::DebugOutputHook mine = os::setDebugOutputHook(previous);
    os::debugOutput("y");
    EXPECT_EQ(seen, "x");
    EXPECT_EQ(capture.text(), "y");
    EXPECT_TRUE(mine);
}

TEST(DebugOutputTest, WritesFromManyThreadsArriveWhole) {
    os::DebugOutputCapture capture;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < 200; ++i) os::debugOutput("thread " + std::to_string(t) + " line\n");
        });
    }
    for (auto& th : threads) th.join();
    const auto lines = capture.lines();
    ASSERT_EQ(lines.size(), 800u);
    // 4 threads × 200 writes = 800 lines, each as long as "thread 0 line". A write split by
    // another thread's text would give a line of another length.
    for (const auto& line : lines) EXPECT_EQ(line.size(), std::string("thread 0 line").size()) << line;
}

}  // namespace
