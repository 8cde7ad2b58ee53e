/*
 * Checks the process-wide current machine. With none set, current() behaves as an empty machine:
 * it refuses both version records, holds no keys and denies creating any. SimMachine::install
 * makes a simulated machine current, and setting null goes back to the empty one. currentShared
 * gives shared ownership, which keeps a replaced machine alive until its last holder lets go. A
 * reader on another thread keeps working while machines are swapped. TearDown resets the current
 * machine to null so none carries into the next test.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "machine/Machine.h"
#include "machine/RegistryAccess.h"
#include "machine/sim/SimMachine.h"

namespace machine {
namespace {

class MachineTest : public ::testing::Test {
protected:
    void TearDown() override { setCurrent(nullptr); }
};

void expectEmpty(Machine& m) {
    OsVersionInfo info;
    EXPECT_FALSE(m.getVersionEx(VersionRecord::Extended, info));
    EXPECT_FALSE(m.getVersionEx(VersionRecord::Basic, info));
    RegKey key = 0;
    EXPECT_EQ(m.registry().openKey(kHKeyLocalMachine, "SOFTWARE", kKeyRead, &key),
              kErrorFileNotFound);
    std::string name;
    EXPECT_EQ(m.registry().enumKey(kHKeyLocalMachine, 0, &name), kErrorNoMoreItems);
    // Access denied, rather than success, shows that the empty machine keeps nothing it is asked
    // to write.
    EXPECT_EQ(createRegistryKey(m.registry(), kHKeyCurrentUser, "Software\\X"), kErrorAccessDenied)
        << "a machine nobody set must not collect state";
}

TEST_F(MachineTest, BeforeOneIsSetTheMachineKnowsNothing) {
    setCurrent(nullptr);
    expectEmpty(current());
}

TEST_F(MachineTest, SetCurrentReplacesAndNullGoesBackToEmpty) {
    auto sim = sim::SimMachine::install({});
    EXPECT_EQ(&current(), sim.get());
    OsVersionInfo info;
    EXPECT_TRUE(current().getVersionEx(VersionRecord::Basic, info));
    setCurrent(nullptr);
    expectEmpty(current());
}

TEST_F(MachineTest, AShareOutlivesAChangeOfMachine) {
    auto first = sim::SimMachine::install(sim::Family::Win98);
    std::weak_ptr<sim::SimMachine> watch = first;
    std::shared_ptr<Machine> held = currentShared();
    first.reset();
    sim::SimMachine::install(sim::Family::WinXP);
    ASSERT_FALSE(watch.expired());
    OsVersionInfo info;
    ASSERT_TRUE(held->getVersionEx(VersionRecord::Basic, info));
    // Win98 reports minor 10 and WinXP reports minor 1, so this shows held still reaches the first
    // machine after the second was installed.
    EXPECT_EQ(info.minor, 10u);
    held.reset();
    EXPECT_TRUE(watch.expired()) << "the replaced machine is freed once nobody holds it";
}

TEST_F(MachineTest, ReadersOnOtherThreadsSurviveSwaps) {
    std::atomic<bool> stop{false};
    std::atomic<int> reads{0};
    std::thread reader([&] {
        while (!stop) {
            auto machine = currentShared();
            OsVersionInfo info;
            machine->getVersionEx(VersionRecord::Basic, info);
            ++reads;
        }
    });
    // Alternates two families 200 times while the reader runs. The wait below stops the reader
    // only after ten reads, so it has really run.
    for (int i = 0; i < 200; ++i)
        sim::SimMachine::install(i % 2 ? sim::Family::WinMe : sim::Family::WinXP);
    while (reads < 10) std::this_thread::yield();
    stop = true;
    reader.join();
}

}  // namespace
}  // namespace machine
