#include "common/HeldTime.h"

#include <chrono>

#include "os/Clock.h"

namespace zdtest {

HeldTime::HeldTime() { os::holdTime(true); }

HeldTime::~HeldTime() {
    stopDriving();
    os::holdTime(false);
}

void HeldTime::advance(unsigned ms) { os::advanceTime(ms); }

void HeldTime::drive(size_t sleepers) {
    drive([sleepers] { return sleepers; });
}

void HeldTime::drive(std::function<size_t()> sleepers) {
    stopDriving();
    sleepers_ = std::move(sleepers);
    driving_ = true;
    driver_ = std::thread([this] {
        while (driving_) {
            // Looking is all this loop does between moves: how often it looks changes nothing
            // about the order in which the sleepers wake.
            if (os::sleepingThreads() >= sleepers_()) os::advanceToNextWake();
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
}

void HeldTime::stopDriving() {
    driving_ = false;
    if (driver_.joinable()) driver_.join();
}

}  // namespace zdtest
