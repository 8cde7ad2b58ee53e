#include "os/Clock.h"

#include <time.h>

#include <cmath>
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

    ClockState() {
        // Start the tick count near the machine's up-time, as a tick counter would.
        scaledBaseMs = std::chrono::duration<double, std::milli>(realBase.time_since_epoch()).count();
        scaledAtStartMs = scaledBaseMs;
        wallAtStart = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    }

    double scaledNowMs() const {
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

void sleepMs(uint32_t ms) {
    if (ms == 0) {
        std::this_thread::yield();
        return;
    }
    std::this_thread::sleep_for(realDuration(ms));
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
