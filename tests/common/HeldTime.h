#pragma once
// Time that a test moves itself, so that the order of events, not the machine's speed, decides
// what a test sees. While a HeldTime lives the os clock stands still; with a driver, time jumps
// to the next sleeper's deadline each time the given number of threads sleep, which is when
// every thread the test counts on has finished the work of the moment.
#include <atomic>
#include <cstddef>
#include <thread>

namespace zdtest {

class HeldTime {
public:
    HeldTime();
    ~HeldTime();
    HeldTime(const HeldTime&) = delete;
    HeldTime& operator=(const HeldTime&) = delete;

    // Moves time by ms at once.
    void advance(unsigned ms);
    // From now on, moves time to the next deadline whenever at least `sleepers` threads sleep.
    void drive(size_t sleepers);
    // Stops moving time on its own (it stays held).
    void stopDriving();

private:
    std::atomic<size_t> sleepers_{0};
    std::atomic<bool> driving_{false};
    std::thread driver_;
};

}  // namespace zdtest
