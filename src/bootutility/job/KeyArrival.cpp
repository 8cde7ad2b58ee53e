/*
 * Implements the command-line wait. The key watch's callbacks record the first verdict, a count of
 * keys seen and the time of the latest news, all under one mutex, and wake the waiter. WaitForKey
 * first waits for a verdict, then for an accepted key to have a drive and stay quiet for
 * kSettleMs. Keys after the first verdict only raise the count and refresh the news time.
 */
#include "bootutility/job/KeyArrival.h"

#include "bootutility/job/KeyDrive.h"
#include "bootutility/job/KeyRefusalReason.h"
#include "os/Clock.h"

namespace bootutility::job {

namespace {

// Settling is a passage of time that no callback signals, so the waiter polls at this interval.
constexpr uint32_t kRecheckMs = 100;

}  // namespace

void CKeyArrival::KeyAccepted(const sdk::DeviceHandle& key) {
    {
        std::lock_guard lock(mutex_);
        lastNews_ = os::tickCount64();
        ++seen_;
        // The first verdict wins; a later key still counts as seen and delays settling.
        if (arrival_ != Arrival::None) return;
        arrival_ = Arrival::Accepted;
        key_ = key;
    }
    arrived_.notify_all();
}

void CKeyArrival::KeyRefused(const sdk::DeviceHandle& key, KeyRefusal why) {
    // Asked while the SDK still knows the device; only the first refusal is kept.
    std::string reason = RefusalReason(key, why, watch_.Texts());
    {
        std::lock_guard lock(mutex_);
        lastNews_ = os::tickCount64();
        ++seen_;
        if (arrival_ != Arrival::None) return;
        arrival_ = Arrival::Refused;
        refusal_ = why;
        reason_ = std::move(reason);
    }
    arrived_.notify_all();
}

void CKeyArrival::SecondKey(const sdk::DeviceHandle&) {
    {
        std::lock_guard lock(mutex_);
        ++seen_;
    }
    News();
}

void CKeyArrival::News() {
    {
        std::lock_guard lock(mutex_);
        lastNews_ = os::tickCount64();
    }
    arrived_.notify_all();
}

bool CKeyArrival::Settled() const {
    // Needs a drive and kSettleMs of quiet: with the last news at 5000, the key is not settled at
    // 5999 but is at 6000.
    return !KeyRoots(key_).empty() && os::tickCount64() - lastNews_ >= kSettleMs;
}

CKeyArrival::Arrival CKeyArrival::WaitForKey(uint32_t timeoutMs) {
    std::unique_lock lock(mutex_);
    const uint64_t deadline = os::tickCount64() + timeoutMs;
    arrived_.wait_for(lock, os::realDuration(timeoutMs),
                      [this] { return arrival_ != Arrival::None; });
    // Polls against the deadline taken at the start, so the whole wait stays within timeoutMs plus
    // at most one recheck.
    while (arrival_ == Arrival::Accepted && !Settled() && os::tickCount64() < deadline)
        arrived_.wait_for(lock, os::realDuration(kRecheckMs));
    if (arrival_ != Arrival::Accepted || Settled()) return arrival_;
    // A key heard of only by its interface: the SDK turned its disk away, or it never came.
    if (KeyRoots(key_).empty()) reason_ = "no disk of it was accepted, only its interface";
    // An accepted key that never settled answers None. The reason is set only when it has no
    // drive, so a key with a drive that keeps sending news leaves it empty.
    return Arrival::None;
}

sdk::DeviceHandle CKeyArrival::Key() const {
    std::lock_guard lock(mutex_);
    return key_;
}

int CKeyArrival::KeysSeen() const {
    std::lock_guard lock(mutex_);
    return seen_;
}

std::string CKeyArrival::Reason() const {
    std::lock_guard lock(mutex_);
    return reason_;
}

KeyRefusal CKeyArrival::Refusal() const {
    std::lock_guard lock(mutex_);
    return refusal_;
}

}  // namespace bootutility::job
