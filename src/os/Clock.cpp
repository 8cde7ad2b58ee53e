#include "os/Clock.h"

#include <time.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

namespace os {
namespace {

using Steady = std::chrono::steady_clock;

// The scaled clock is piecewise linear: from the last change of scale it advances 1/scale times
// as fast as real time, starting from the scaled value it had at that change. That keeps the tick
// count continuous and monotonic whatever the scale does.
struct ClockState {
    std::mutex mutex;
    double scale = 1.0;
    Steady::time_point realBase = Steady::now();
    double scaledBaseMs = 0.0;
    std::time_t wallAtStart = 0;
    double scaledAtStartMs = 0.0;
    // Held time: the value it stands at, and each sleeper's deadline by sleeper number. A
    // sleeper whose deadline has come is taken out by the one who moved the time, so that a
    // thread just woken no longer counts as sleeping.
    bool held = false;
    double heldMs = 0.0;
    std::map<uint64_t, double> sleepers;
    uint64_t nextSleeper = 0;
    std::condition_variable moved;

    ClockState() {
        // Start the tick count near the machine's up-time, as a tick counter would.
        scaledBaseMs = std::chrono::duration<double, std::milli>(realBase.time_since_epoch()).count();
        scaledAtStartMs = scaledBaseMs;
        wallAtStart = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    }

    double scaledNowMs() const {
        if (held) return heldMs;
        const std::chrono::duration<double, std::milli> real = Steady::now() - realBase;
        return scaledBaseMs + real.count() / scale;
    }
};

// Never destroyed: threads and exit handlers may read the clock during process exit.
ClockState& state() {
    static ClockState* s = new ClockState;
    return *s;
}

}  // namespace

uint64_t tickCount64() {
    ClockState& s = state();
    std::lock_guard lock(s.mutex);
    return static_cast<uint64_t>(s.scaledNowMs());
}

uint32_t tickCount() { return static_cast<uint32_t>(tickCount64()); }

namespace {

// Wakes the sleepers whose deadline the held time has reached.
void wakeDueSleepers(ClockState& s) {
    std::erase_if(s.sleepers, [&](const auto& sleeper) { return sleeper.second <= s.heldMs; });
    s.moved.notify_all();
}

}  // namespace

void sleepMs(uint32_t ms) {
    if (ms == 0) {
        std::this_thread::yield();
        return;
    }
    ClockState& s = state();
    std::unique_lock lock(s.mutex);
    if (!s.held) {
        lock.unlock();
        std::this_thread::sleep_for(realDuration(ms));
        return;
    }
    const double deadline = s.heldMs + ms;
    const uint64_t me = s.nextSleeper++;
    s.sleepers.emplace(me, deadline);
    s.moved.notify_all();  // a test may wait for this thread to sleep
    s.moved.wait(lock, [&] { return !s.held || !s.sleepers.contains(me); });
    s.sleepers.erase(me);
    if (s.held) return;
    // Time was let go during the sleep: the rest of it runs in scaled real time.
    const double restMs = deadline - s.scaledNowMs();
    lock.unlock();
    if (restMs > 0) std::this_thread::sleep_for(realDuration(static_cast<uint32_t>(std::ceil(restMs))));
}

void holdTime(bool held) {
    ClockState& s = state();
    std::lock_guard lock(s.mutex);
    if (held == s.held) return;
    if (held) {
        s.heldMs = s.scaledNowMs();
        s.held = true;
        return;
    }
    s.scaledBaseMs = s.heldMs;
    s.realBase = Steady::now();
    s.held = false;
    s.moved.notify_all();
}

bool timeHeld() {
    ClockState& s = state();
    std::lock_guard lock(s.mutex);
    return s.held;
}

void advanceTime(uint32_t ms) {
    ClockState& s = state();
    std::lock_guard lock(s.mutex);
    if (!s.held) return;
    s.heldMs += ms;
    wakeDueSleepers(s);
}

size_t sleepingThreads() {
    ClockState& s = state();
    std::lock_guard lock(s.mutex);
    return s.sleepers.size();
}

bool advanceToNextWake() {
    ClockState& s = state();
    std::lock_guard lock(s.mutex);
    if (!s.held || s.sleepers.empty()) return false;
    const auto earliest = std::min_element(s.sleepers.begin(), s.sleepers.end(),
                                           [](const auto& a, const auto& b) { return a.second < b.second; });
    s.heldMs = std::max(s.heldMs, earliest->second);
    wakeDueSleepers(s);
    return true;
}

std::time_t wallTime() {
    ClockState& s = state();
    std::lock_guard lock(s.mutex);
    const double elapsedMs = s.scaledNowMs() - s.scaledAtStartMs;
    return s.wallAtStart + static_cast<std::time_t>(elapsedMs / 1000.0);
}

std::tm localTime(std::time_t t) {
    std::tm out{};
    if (localtime_r(&t, &out) == nullptr) out = std::tm{};
    return out;
}

void setTimeScale(double scale) {
    if (!(scale > 0.0) || !std::isfinite(scale)) return;  // a clock must keep moving forward
    ClockState& s = state();
    std::lock_guard lock(s.mutex);
    if (s.held) {
        s.scale = scale;  // held time has no real base to rebase
        return;
    }
    const Steady::time_point now = Steady::now();
    const std::chrono::duration<double, std::milli> real = now - s.realBase;
    s.scaledBaseMs += real.count() / s.scale;
    s.realBase = now;
    s.scale = scale;
}

double timeScale() {
    ClockState& s = state();
    std::lock_guard lock(s.mutex);
    return s.scale;
}

std::chrono::nanoseconds realDuration(uint32_t ms) {
    if (ms == kInfinite) return std::chrono::hours(24 * 365 * 10);
    const double ns = static_cast<double>(ms) * 1e6 * timeScale();
    return std::chrono::nanoseconds(static_cast<int64_t>(ns));
}

}  // namespace os
