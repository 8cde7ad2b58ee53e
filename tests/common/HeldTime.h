#pragma once
// Time that a test moves itself, so that the order of events, not the machine's speed, decides
// what a test sees. While a HeldTime lives the os clock stands still; with a driver, time jumps
// to the next sleeper's deadline each time the threads the test counts on all sleep, which is
// when each of them has finished the work of the moment.
#include <atomic>
#include <cstddef>
#include <functional>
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
    // The same, whenever at least as many threads sleep as `sleepers` says at that moment (for a
    // test whose threads come and go).
    void drive(std::function<size_t()> sleepers);
    // Stops moving time on its own (it stays held).
    void stopDriving();

private:
    std::function<size_t()> sleepers_;
    std::atomic<bool> driving_{false};
    std::thread driver_;
};

}  // namespace zdtest
