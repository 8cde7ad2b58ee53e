/*
 * Tests the sync wrappers: the recursive critical section, manual- and automatic-reset events,
 * including named sharing and moved-from empty events, and mutexes with an owner that ended, errno
 * on failure and exclusion across processes through a forked child. As the tests show, Lock and
 * Unlock return 0 or −1 with errno set, while Wait, Set and Reset return 1 for signalled or done
 * and 0 otherwise.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <thread>

#include "os/Clock.h"
#include "os/ForkedChild.h"
#include "sdk/support/Sync.h"

namespace {

using sdk::CSyncCriticalSection;
using sdk::CSyncEvent;
using sdk::CSyncLock;
using sdk::CSyncMutex;

// Locked twice, one Unlock still leaves the section held, so the other thread stays blocked
// through the two-second wait; the second Unlock lets it in, and a third Unlock fails.
TEST(SyncCriticalSectionTest, IsRecursiveAndExcludesOtherThreadsUntilFullyLeft) {
    CSyncCriticalSection section;
    std::atomic<bool> entered{false};
    ASSERT_EQ(section.Lock(), 0);
    ASSERT_EQ(section.Lock(), 0);
    std::thread other([&] {
        CSyncLock lock(section);
        entered = true;
    });
    EXPECT_EQ(section.Unlock(), 0);
    os::sleepMs(2000);
    EXPECT_FALSE(entered.load()) << "still held once";
    EXPECT_EQ(section.Unlock(), 0);
    other.join();
    EXPECT_TRUE(entered.load());
    EXPECT_EQ(section.Unlock(), -1) << "not held any more";
}

TEST(SyncEventTest, ManualResetStaysSignalledUntilReset) {
    // Manual reset, created unsignalled: the first Wait(0) returns 0, and after Set every wait
    // succeeds until Reset.
    CSyncEvent event(true, false);
    EXPECT_EQ(event.Wait(0), 0);
    EXPECT_EQ(event.Set(), 1);
    EXPECT_EQ(event.Wait(0), 1);
    EXPECT_EQ(event.Wait(0), 1);
    EXPECT_EQ(event.Reset(), 1);
    EXPECT_EQ(event.Wait(100), 0);
}

TEST(SyncEventTest, AutomaticResetReleasesOneWaiterPerSignal) {
    // Automatic reset, created signalled: one Wait(0) takes the signal and the next finds none.
    CSyncEvent event(false, true);
    EXPECT_EQ(event.Wait(0), 1);
    EXPECT_EQ(event.Wait(0), 0);
    std::thread setter([&] {
        os::sleepMs(1000);
        event.Set();
    });
    EXPECT_EQ(event.Wait(), 1) << "woken by the other thread";
    setter.join();
    EXPECT_EQ(event.Wait(0), 0);
}

TEST(SyncEventTest, EventsOfTheSameNameAreOneEvent) {
    CSyncEvent first(true, false, "shared-event");
    // Opening an existing name keeps the first event's manual reset and unsignalled state,
    // whatever arguments are passed here.
    CSyncEvent second(false, true, "shared-event");  // opens the existing one as it is
    EXPECT_EQ(second.Wait(0), 0);
    first.Set();
    EXPECT_EQ(second.Wait(0), 1);
    EXPECT_EQ(second.Wait(0), 1) << "manual reset, as created";
    CSyncEvent unrelated(true, false, "other-event");
    EXPECT_EQ(unrelated.Wait(0), 0);
}

TEST(SyncEventTest, AnEmptyEventFailsSoftlyAndAtOnce) {
    CSyncEvent event(true, true);
    CSyncEvent taker(std::move(event));
    EXPECT_TRUE(event.IsEmpty());  // NOLINT(bugprone-use-after-move): the moved-from state is the point
    const auto start = std::chrono::steady_clock::now();
    // A moved-from event returns 0 from an unbounded Wait at once rather than blocking, while the
    // taker keeps the signalled state.
    EXPECT_EQ(event.Wait(), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(event.Set(), 0);
    EXPECT_EQ(event.Reset(), 0);
    EXPECT_EQ(taker.Wait(0), 1);
}

TEST(SyncMutexTest, AMutexWhoseOwnerThreadEndedHoldingItIsAcquired) {
    CSyncMutex mutex("abandoned-by-thread");
    // The thread locks the named mutex and ends without unlocking it; the next Lock still
    // succeeds.
    std::thread([&] { EXPECT_EQ(mutex.Lock(), 0); }).join();
    EXPECT_EQ(mutex.Lock(), 0);
    EXPECT_EQ(mutex.Unlock(), 0);
}

TEST(SyncMutexTest, UnlockingAMutexNotHeldFailsWithErrno) {
    CSyncMutex mutex("not-held");
    errno = 0;
    // Unlocking a mutex this thread does not hold gives EPERM; a moved-from mutex gives EINVAL on
    // Lock.
    EXPECT_EQ(mutex.Unlock(), -1);
    EXPECT_EQ(errno, EPERM);
    CSyncMutex taker(std::move(mutex));
    EXPECT_EQ(mutex.Lock(), -1);  // NOLINT(bugprone-use-after-move)
    EXPECT_EQ(errno, EINVAL);
}

TEST(SyncMutexTest, MutexesWithoutANameExcludeEachOtherAcrossProcesses) {
    zdtest::ForkedChild child([](zdtest::ForkedChild& self) {
        // Two mutexes made with a null name still exclude each other across the fork; the letters
        // L, u, U and q order the two processes.
        CSyncMutex mutex(nullptr);
        if (mutex.Lock() != 0) return 1;
        self.send('L');
        if (self.receive() != 'u' || mutex.Unlock() != 0) return 2;
        self.send('U');
        // The child waits for one last message, so it lives until the parent has taken and
        // released the mutex.
        self.receive();
        return 0;
    });
    ASSERT_EQ(child.receive(), 'L');
    CSyncMutex mutex(nullptr);
    errno = 0;
    // While the child holds the mutex, a 200 ms Lock gives up with ETIMEDOUT.
    EXPECT_EQ(mutex.Lock(200), -1);
    EXPECT_EQ(errno, ETIMEDOUT);
    child.send('u');
    ASSERT_EQ(child.receive(), 'U');
    EXPECT_EQ(mutex.Lock(), 0);
    EXPECT_EQ(mutex.Unlock(), 0);
    child.send('q');
    EXPECT_EQ(child.wait(), 0);
}

}  // namespace
