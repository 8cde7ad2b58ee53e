/*
 * Checks NamedMutex, a recursive mutex found by name, so that threads and forked processes opening
 * the same name exclude each other. wait gives Acquired or Timeout, or Abandoned to the first
 * waiter after the owning thread or process ended while holding it. Each successful wait needs its
 * own release, and release fails when the caller no longer owns the mutex. Distinct names stay
 * distinct, a namespace separates equal names, an empty name gives a private mutex, and once every
 * handle is closed nothing with the namespace's prefix is left in /dev/shm.
 */
#include "os/NamedMutex.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <thread>

#include "os/Clock.h"
#include "os/ForkedChild.h"

namespace {

using os::NamedMutex;
using os::WaitResult;

// What another thread gets when it tries the mutex right now.
WaitResult tryFromOtherThread(const std::string& name) {
    // The probe runs on a new thread because the owner's own wait would succeed recursively.
    // Failed remains if open fails, and a taken mutex is released again so the probe changes
    // nothing.
    WaitResult result = WaitResult::Failed;
    std::thread([&] {
        auto m = NamedMutex::open(name);
        if (m) {
            result = m->wait(0);
            if (result == WaitResult::Acquired || result == WaitResult::Abandoned) m->release();
        }
    }).join();
    return result;
}

TEST(NamedMutexTest, IsRecursiveForItsOwner) {
    auto m = NamedMutex::open("recursive");
    ASSERT_TRUE(m);
    EXPECT_EQ(m->wait(os::kInfinite), WaitResult::Acquired);
    // The owner's second wait adds a level instead of blocking, so one release still leaves it
    // held.
    EXPECT_EQ(m->wait(0), WaitResult::Acquired);
    EXPECT_TRUE(m->release());
    EXPECT_EQ(tryFromOtherThread("recursive"), WaitResult::Timeout) << "still held once";
    EXPECT_TRUE(m->release());
    // Two waits were matched by two releases, so a third has nothing to give back.
    EXPECT_FALSE(m->release()) << "not owned any more";
    EXPECT_EQ(tryFromOtherThread("recursive"), WaitResult::Acquired);
}

TEST(NamedMutexTest, TimedWaitEndsAfterItsScaledTimeOut) {
    auto m = NamedMutex::open("timed");
    ASSERT_TRUE(m);
    ASSERT_EQ(m->wait(0), WaitResult::Acquired);
    WaitResult result = WaitResult::Acquired;
    uint64_t waited = 0;
    std::thread([&] {
        auto other = NamedMutex::open("timed");
        const uint64_t start = os::tickCount64();
        result = other->wait(500);
        waited = os::tickCount64() - start;
    }).join();
    EXPECT_EQ(result, WaitResult::Timeout);
    // The other thread waited at least 450 of its 500 scaled ms.
    EXPECT_GE(waited, 450u);
    EXPECT_TRUE(m->release());
}

TEST(NamedMutexTest, MutexOfAThreadThatEndedHoldingItIsAbandonedToTheNextWaiter) {
    auto m = NamedMutex::open("dead-thread");
    ASSERT_TRUE(m);
    // The thread ends holding the mutex without releasing it.
    std::thread([&] { EXPECT_EQ(m->wait(0), WaitResult::Acquired); }).join();
    // The first waiter after the owner's end gets Abandoned and now owns the mutex.
    EXPECT_EQ(m->wait(1000), WaitResult::Abandoned);
    EXPECT_EQ(tryFromOtherThread("dead-thread"), WaitResult::Timeout) << "now ours";
    EXPECT_TRUE(m->release());
    EXPECT_EQ(m->wait(0), WaitResult::Acquired) << "usable again after the take-over";
    EXPECT_TRUE(m->release());
}

TEST(NamedMutexTest, MutexOfAProcessThatDiedHoldingItIsAbandonedToTheNextWaiter) {
    zdtest::ForkedChild child([](zdtest::ForkedChild& self) {
        auto m = NamedMutex::open("dead-process");
        if (!m || m->wait(0) != WaitResult::Acquired) return 1;
        self.send('L');
        self.receive();
        ::_exit(0);  // dies holding it: no destructor gives it back
    });
    ASSERT_EQ(child.receive(), 'L');
    auto m = NamedMutex::open("dead-process");
    ASSERT_TRUE(m);
    // The live child holds it, so a short wait times out.
    EXPECT_EQ(m->wait(100), WaitResult::Timeout);
    child.send('q');
    EXPECT_EQ(child.wait(), 0);
    // With the child gone, the next wait gets Abandoned.
    EXPECT_EQ(m->wait(5000), WaitResult::Abandoned);
    EXPECT_TRUE(m->release());
}

TEST(NamedMutexTest, TheSameNameExcludesAcrossProcesses) {
    zdtest::ForkedChild child([](zdtest::ForkedChild& self) {
        auto m = NamedMutex::open("two-processes");
        if (!m || m->wait(0) != WaitResult::Acquired) return 1;
        self.send('L');
        // The child releases only on 'r' and answers 'R', so the parent's second try comes after
        // the release.
        if (self.receive() != 'r' || !m->release()) return 2;
        self.send('R');
        self.receive();
        return 0;
    });
    ASSERT_EQ(child.receive(), 'L');
    auto m = NamedMutex::open("two-processes");
    ASSERT_TRUE(m);
    EXPECT_EQ(m->wait(0), WaitResult::Timeout);
    child.send('r');
    ASSERT_EQ(child.receive(), 'R');
    EXPECT_EQ(m->wait(0), WaitResult::Acquired);
    EXPECT_TRUE(m->release());
    child.send('q');
    EXPECT_EQ(child.wait(), 0);
}

// Two processes do a slow read-modify-write of a shared counter under the mutex, opening and
// closing it every time, so that creation and removal of the name race with each other.
TEST(NamedMutexTest, ContendingProcessesThatOpenAndCloseEveryTimeNeverOverlap) {
    constexpr int kRounds = 300;
    // A shared anonymous mapping is the same memory in parent and forked child, so both update one
    // counter.
    void* mem = ::mmap(nullptr, sizeof(int), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(mem, MAP_FAILED);
    volatile int* counter = static_cast<int*>(mem);
    *counter = 0;
    auto work = [counter] {
        for (int i = 0; i < kRounds; ++i) {
            auto m = NamedMutex::open("contended");
            if (!m || m->wait(os::kInfinite) != WaitResult::Acquired) return 1;
            // Reading, yielding and writing back widens the window in which an overlap would lose
            // an increment. The total reaches 2 × 300 = 600 only if every round ran alone.
            const int seen = *counter;
            std::this_thread::yield();
            *counter = seen + 1;
            if (!m->release()) return 2;
        }
        return 0;
    };
    // The child and the parent run the same loop at the same time.
    zdtest::ForkedChild child([&](zdtest::ForkedChild&) { return work(); });
    const int mine = work();
    EXPECT_EQ(child.wait(), 0);
    EXPECT_EQ(mine, 0);
    EXPECT_EQ(*counter, 2 * kRounds);
    ::munmap(mem, sizeof(int));
}

TEST(NamedMutexTest, NamesOfAnyCharactersMapOneToOne) {
    const std::string longName(1000, 'x');
    const std::string pairs[][2] = {
        {"a/b", "a%2Fb"},
        {"a.b", "a%2Eb"},
        {"TSN_SDK_HID_MUTEX_0123456789ABCDEF", "tsn_sdk_hid_mutex_0123456789abcdef"},
        {"Zuzu Doduzir", "Zuzu_Doduzir"},
        {"\xC3\xA9t\xC3\xA9", "ete"},
        {longName + "1", longName + "2"},
    };
    // Each pair differs only in ways a lossy name mapping could erase: a slash against its escape,
    // case, space against underscore, accented against plain letters, or the last of 1001
    // characters.
    for (const auto& pair : pairs) {
        auto first = NamedMutex::open(pair[0]);
        auto second = NamedMutex::open(pair[1]);
        ASSERT_TRUE(first && second) << pair[0];
        ASSERT_EQ(first->wait(0), WaitResult::Acquired);
        // Holding the first name leaves the second free, while the first itself times out from
        // another thread.
        EXPECT_EQ(tryFromOtherThread(pair[1]), WaitResult::Acquired) << pair[0] << " vs " << pair[1];
        EXPECT_EQ(tryFromOtherThread(pair[0]), WaitResult::Timeout) << pair[0];
        first->release();
    }
}

TEST(NamedMutexTest, TheSameNameInAnotherNamespaceIsAnotherMutex) {
    const std::string saved = os::objectNamespace();
    auto m = NamedMutex::open("spaced");
    ASSERT_EQ(m->wait(0), WaitResult::Acquired);
    os::setObjectNamespace(saved + "-other");
    // With the namespace changed, another thread opening the same name reaches a different mutex.
    EXPECT_EQ(tryFromOtherThread("spaced"), WaitResult::Acquired);
    os::setObjectNamespace(saved);
    EXPECT_EQ(tryFromOtherThread("spaced"), WaitResult::Timeout);
    m->release();
}

TEST(NamedMutexTest, AnEmptyNameGivesAPrivateMutex) {
    auto a = NamedMutex::open("");
    auto b = NamedMutex::open("");
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->wait(0), WaitResult::Acquired);
    WaitResult other = WaitResult::Failed;
    std::thread([&] {
        // b is a separate mutex despite the same empty name, so another thread takes it while a is
        // held.
        other = b->wait(0);
        if (other == WaitResult::Acquired) b->release();
    }).join();
    EXPECT_EQ(other, WaitResult::Acquired);
    a->release();
}

TEST(NamedMutexTest, ClosingHandsBackWhatTheThreadHeldAndLeavesNothingBehind) {
    {
        auto m = NamedMutex::open("closed-while-held");
        ASSERT_EQ(m->wait(0), WaitResult::Acquired);
        ASSERT_EQ(m->wait(0), WaitResult::Acquired);
        auto keep = NamedMutex::open("closed-while-held");
        // m is dropped while held twice, and the mutex comes free although keep still has it open.
        m.reset();
        EXPECT_EQ(tryFromOtherThread("closed-while-held"), WaitResult::Acquired);
    }
    const std::string prefix = "zd.mutex." + os::objectNamespace() + ".";
    // After every handle is gone, no entry with this namespace's prefix may remain in /dev/shm.
    for (const auto& entry : std::filesystem::directory_iterator("/dev/shm")) {
        EXPECT_NE(entry.path().filename().string().rfind(prefix, 0), 0u) << entry.path();
    }
}

}  // namespace
