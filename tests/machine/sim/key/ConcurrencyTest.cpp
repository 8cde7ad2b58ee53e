// Commands from several threads at once are serialised: none is lost, none tears another.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "KeyCommands.h"

using namespace keytest;

TEST(SimKeyConcurrency, ThreadsWritingAndReadingTheirOwnSectorsSeeTheirOwnData) {
    SimKey key;
    constexpr int kThreads = 4;
    constexpr uint32_t kRounds = 100;
    std::vector<std::thread> threads;
    // Each thread counts only into its own element, so the vector needs no lock.
    std::vector<int> mismatches(kThreads, 0);
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (uint32_t i = 0; i < kRounds; ++i) {
                // Thread t in round i takes sectors (4i + t) × 4 to three past that, so no two
                // runs overlap. Thread 1 in round 0 gets 4 to 7, and thread 0 in round 1 gets 16
                // to 19.
                const uint32_t lba = (i * kThreads + static_cast<uint32_t>(t)) * 4;
                const Bytes data = pattern(lba, 4, static_cast<uint8_t>(t));
                if (!sendOut(key, write10Cdb(lba, 4), data).good()) ++mismatches[t];
                if (send(key, read10Cdb(lba, 4), data.size()).data != data) ++mismatches[t];
                send(key, requestSenseCdb(), 18);
            }
        });
    }
    for (auto& thread : threads) thread.join();
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(mismatches[t], 0) << "thread " << t;
    // Each round sends three commands, REQUEST SENSE included: 4 × 100 × 3 = 1200.
    EXPECT_EQ(key.commandCount(), uint64_t{kThreads} * kRounds * 3);
    // Sectors 4 to 7 belong to thread 1 in round 0, so they must still hold its seed-1 pattern.
    EXPECT_EQ(storedSectors(key, 4, 4), pattern(4, 4, 1));
}
