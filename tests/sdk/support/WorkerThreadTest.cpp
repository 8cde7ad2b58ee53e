/*
 * Drives a CWorkerThread subclass through its start and stop handshakes and checks them through
 * the order of recorded events, where 'S' marks OnStart and 'E' marks OnStop. Each test polls the
 * step counter or IsAlive until the worker thread has made progress, then checks what Stop and a
 * second Start leave behind. The cases cover stopping a thread that never ran, restarting after
 * Stop, a Step that stops its own thread, and a Step that throws.
 */
#include "sdk/support/WorkerThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>

#include "os/Clock.h"

namespace {

// Writes down what runs, in order; each step paces itself like the poll loop does.
class RecordingWorker : public sdk::CWorkerThread {
public:
    // Stopping here, while the derived members still exist, keeps OnStop's Note and a running Step
    // away from a destroyed mutex and string.
    ~RecordingWorker() override { Stop(); }
    std::string Events() {
        std::lock_guard lock(m_mutex);
        return m_events;
    }
    std::atomic<int> steps{0};
    std::atomic<bool> stopFromStep{false};
    std::atomic<bool> throwInStep{false};

protected:
    void OnStart() override { Note('S'); }
    void OnStop() override { Note('E'); }
    void Step() override {
        ++steps;
        os::sleepMs(50);
        if (stopFromStep) Stop();
        if (throwInStep) throw std::runtime_error("step failed");
    }

private:
    void Note(char c) {
        std::lock_guard lock(m_mutex);
        m_events += c;
    }
    std::mutex m_mutex;
    std::string m_events;
};

TEST(WorkerThreadTest, StopOnANeverStartedThreadReturnsAtOnce) {
    RecordingWorker worker;
    EXPECT_FALSE(worker.IsAlive());
    worker.Stop();
    EXPECT_EQ(worker.Events(), "");
}

TEST(WorkerThreadTest, StartStopStartRunsEachHandshakeInOrder) {
    RecordingWorker worker;
    ASSERT_TRUE(worker.Start());
    EXPECT_EQ(worker.Events(), "S") << "Start returns after OnStart";
    EXPECT_TRUE(worker.IsAlive());
    EXPECT_FALSE(worker.Start()) << "already alive";
    while (worker.steps < 3) os::sleepMs(10);
    worker.Stop();
    EXPECT_EQ(worker.Events(), "SE") << "Stop returns after OnStop";
    EXPECT_FALSE(worker.IsAlive());
    ASSERT_TRUE(worker.Start());
    EXPECT_EQ(worker.Events(), "SES");
    worker.Stop();
    EXPECT_EQ(worker.Events(), "SESE");
}

TEST(WorkerThreadTest, AStepMayStopItsOwnThreadAndItStartsAgainAfter) {
    RecordingWorker worker;
    worker.stopFromStep = true;
    ASSERT_TRUE(worker.Start());
    while (worker.IsAlive()) os::sleepMs(10);
    // Stop called from inside Step ends the loop after that one step: IsAlive goes false with
    // steps at exactly 1, and Start works again afterwards.
    EXPECT_EQ(worker.steps.load(), 1);
    EXPECT_EQ(worker.Events(), "SE");
    worker.stopFromStep = false;
    ASSERT_TRUE(worker.Start());
    worker.Stop();
    EXPECT_EQ(worker.Events(), "SESE");
}

TEST(WorkerThreadTest, AThrowingStepDoesNotEndTheLoop) {
    RecordingWorker worker;
    worker.throwInStep = true;
    ASSERT_TRUE(worker.Start());
    while (worker.steps < 3) os::sleepMs(10);
    // Every step throws, yet steps still reach 3 and the thread stays alive, so the loop catches
    // the throw and keeps going.
    EXPECT_TRUE(worker.IsAlive());
    worker.Stop();
    EXPECT_EQ(worker.Events(), "SE");
}

}  // namespace
