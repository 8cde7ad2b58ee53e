#pragma once
// The process clock. Every wait and tick count of the program goes through here, so that tests
// can run time scaled: with a scale of 0.01 a 1000 ms sleep lasts 10 ms of real time and the tick
// count advances 100 times as fast as the real one, keeping the order of events.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <ctime>

namespace os {

// Milliseconds since an arbitrary start (scaled); wraps like a 32-bit tick counter.
uint32_t tickCount();
// The same, without the wrap.
uint64_t tickCount64();
// Blocks the calling thread for ms scaled milliseconds.
void sleepMs(uint32_t ms);
// Seconds since the epoch: the real time at process start plus the scaled time elapsed since.
std::time_t wallTime();
// The broken-down local time of t (the user's time zone), as log lines print it.
std::tm localTime(std::time_t t);

// 1.0 is real time. Tests set a smaller factor; the tick count stays monotonic across a change.
// A factor that is not a positive number is ignored.
void setTimeScale(double scale);
double timeScale();

// The real duration of ms scaled milliseconds, for timed waits on condition variables.
// kInfinite maps to a very long but finite duration (years), so that it cannot overflow a
// deadline; callers that mean "no limit" should still wait without one.
std::chrono::nanoseconds realDuration(uint32_t ms);

// Held time, for tests whose result must follow the order of events, not the machine's speed.
// While held, the tick count and the wall time move only when the test moves them, and
// sleepMs returns once the held time has reached the sleeper's deadline. Timed waits on
// condition variables (realDuration) keep the scaled real time: they bound failures, they do not
// order events. Releasing the hold lets time run on from the held value and wakes every sleeper.
void holdTime(bool held);
bool timeHeld();
// Moves held time forward by ms; sleepers whose deadline has come wake up.
void advanceTime(uint32_t ms);
// Threads blocked in sleepMs under held time.
size_t sleepingThreads();
// Moves held time to the earliest sleeper's deadline; false when no thread sleeps.
bool advanceToNextWake();

// Wait value meaning "no time limit".
constexpr uint32_t kInfinite = 0xFFFFFFFFu;

}  // namespace os
