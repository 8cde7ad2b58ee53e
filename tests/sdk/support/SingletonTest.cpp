/*
 * Tests Singleton: a single construction when threads race, the order in which DestroySingletons
 * tears objects down, creation again after a teardown, and the same order at process exit in a
 * forked child. Each Tracked destructor logs through RIDIDO_LOG and then notes its letter through
 * noteDestroyed, which appends it to g_destroyed and, inside a child, sends it to the parent. The
 * logging checks that the logger outlives everything destroyed before it.
 */
#include "sdk/support/Singleton.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "os/DebugOutput.h"
#include "os/ForkedChild.h"
#include "sdk/support/Log.h"

namespace {

// Where the objects below note their destruction: a string in this process, and the parent
// when they live in a child.
std::string g_destroyed;
// Set only inside the forked child; while it is null, letters stay in this process.
zdtest::ForkedChild* g_child = nullptr;

void noteDestroyed(char c) {
    g_destroyed += c;
    if (g_child != nullptr) g_child->send(c);
}

template <char Name>
struct Tracked {
    // constructed is per instantiation and persists across tests, so the tests compare it with its
    // earlier value rather than with zero.
    Tracked() { ++constructed; }
    ~Tracked() {
        RIDIDO_LOG(sdk::kLogDebug, "%c gone", Name);  // the logger must still be there
        noteDestroyed(Name);
    }
    static inline int constructed = 0;
};

// Just before the logger: logs too, and notes the logger's destruction by its sink.
void destroyLate() {
    RIDIDO_LOG(sdk::kLogDebug, "late gone");
    noteDestroyed('L');
}

class RecordingSink : public sdk::CLogSink {
public:
    void Write(int, const char* line) override { lines.push_back(line); }
    std::vector<std::string> lines;
};

class SingletonTest : public ::testing::Test {
protected:
    void SetUp() override {
        sdk::DestroySingletons();
        g_destroyed.clear();
    }
    void TearDown() override { sdk::DestroySingletons(); }
};

// Eight threads race to Instance; exactly one construction must happen and every thread must see
// the same address.
TEST_F(SingletonTest, InstanceIsCreatedOnceEvenWhenThreadsRace) {
    const int before = Tracked<'r'>::constructed;
    std::vector<std::thread> threads;
    std::vector<Tracked<'r'>*> seen(8);
    for (size_t i = 0; i < seen.size(); ++i) {
        threads.emplace_back([&seen, i] { seen[i] = &sdk::Singleton<Tracked<'r'>>::Instance(); });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(Tracked<'r'>::constructed, before + 1);
    for (auto* p : seen) EXPECT_EQ(p, seen[0]);
}

// The objects are registered in the order A, logger, destroyLate at 0xFFFFFFFE, B, C at longevity
// 5; the expected "BACL" puts B and A (default longevity, latest first) before C, then
// destroyLate, with the logger after all of them.
TEST_F(SingletonTest, DestroyAllGoesBySmallestLongevityAndLatestFirstWithTheLoggerLast) {
    RecordingSink sink;
    sdk::Singleton<Tracked<'A'>>::Instance();
    ASSERT_TRUE(sdk::GetLogger()->RegisterSink("rec", &sink));
    sdk::GetLogger()->SetFormat("%M");
    sdk::TrackLifetime(0xFFFFFFFEu, &destroyLate);
    sdk::Singleton<Tracked<'B'>>::Instance();
    sdk::Singleton<Tracked<'C'>, 5>::Instance();

    sdk::DestroySingletons();
    EXPECT_EQ(g_destroyed, "BACL");
    EXPECT_EQ(sink.lines, (std::vector<std::string>{"B gone", "A gone", "C gone", "late gone"}));
    // After teardown InstanceIfCreated reports no object instead of creating one.
    EXPECT_EQ(sdk::Singleton<Tracked<'A'>>::InstanceIfCreated(), nullptr);
}

TEST_F(SingletonTest, ObjectsAreCreatedAgainAfterDestroyAll) {
    sdk::Singleton<Tracked<'X'>>::Instance();
    const int made = Tracked<'X'>::constructed;
    sdk::DestroySingletons();
    EXPECT_EQ(g_destroyed, "X");
    // Instance after the teardown constructs a new object, and InstanceIfCreated returns that new
    // one.
    Tracked<'X'>* again = &sdk::Singleton<Tracked<'X'>>::Instance();
    EXPECT_EQ(Tracked<'X'>::constructed, made + 1);
    EXPECT_EQ(sdk::Singleton<Tracked<'X'>>::InstanceIfCreated(), again);
}

// At process exit each exit callback destroys one object, in the same order.
TEST_F(SingletonTest, ProcessExitDestroysInLongevityOrder) {
    zdtest::ForkedChild child([](zdtest::ForkedChild& self) -> int {
        g_child = &self;
        sdk::Singleton<Tracked<'A'>>::Instance();
        sdk::GetLogger();
        sdk::TrackLifetime(0xFFFFFFFEu, &destroyLate);
        sdk::Singleton<Tracked<'B'>>::Instance();
        // std::exit runs the exit callbacks, which destroy the objects one per callback.
        std::exit(0);
    });
    std::string order;
    // Reads at most three letters; a 0 from receive ends the loop early.
    for (char c; order.size() < 3 && (c = child.receive()) != 0;) order += c;
    EXPECT_EQ(order, "BAL");
    EXPECT_EQ(child.wait(), 0);
}

}  // namespace
