/*
 * Checks the process helpers against what the system itself shows: the absolute path of this test
 * binary, thread ids that differ between threads, and a forked child whose process id differs from
 * its parent's.
 */
#include "os/Process.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "os/ForkedChild.h"

namespace {

TEST(ProcessTest, ProgramPathNamesThisTestProgram) {
    const std::filesystem::path path = os::programPath();
    EXPECT_TRUE(path.is_absolute());
    EXPECT_EQ(path.filename(), "zd_os_tests");
    EXPECT_TRUE(std::filesystem::exists(path));
}

TEST(ProcessTest, ThreadIdsDifferBetweenThreadsAndTheMainThreadIsTheProcess) {
    // On Linux the main thread's id is the process id, so this holds only when it runs on the main
    // thread.
    EXPECT_EQ(os::threadId(), os::processId());
    uint32_t other = 0;
    std::thread([&] { other = os::threadId(); }).join();
    EXPECT_NE(other, 0u);
    EXPECT_NE(other, os::threadId());
}

TEST(ProcessTest, AChildHasItsOwnProcessId) {
    const uint32_t parent = os::processId();
    // parent is captured before the fork, and the comparison runs in the child. Its exit code, 0
    // for a different id, comes back through wait().
    zdtest::ForkedChild child([&](zdtest::ForkedChild&) { return os::processId() != parent ? 0 : 1; });
    ASSERT_TRUE(child.started());
    EXPECT_EQ(child.wait(), 0);
}

}  // namespace
