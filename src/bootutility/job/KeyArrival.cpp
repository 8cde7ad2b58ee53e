#include "bootutility/job/KeyArrival.h"

#include "bootutility/job/KeyDrive.h"
#include "os/Clock.h"

namespace bootutility::job {

namespace {

constexpr uint32_t kRecheckMs = 100;

}  // namespace

void CKeyArrival::KeyAccepted(const sdk::DeviceHandle& key) {
    {
        std::lock_guard lock(mutex_);
        lastNews_ = os::tickCount64();
        ++seen_;
        if (arrival_ != Arrival::None) return;
        arrival_ = Arrival::Accepted;
        key_ = key;
    }
    arrived_.notify_all();
}

void CKeyArrival::KeyRefused(const sdk::DeviceHandle&, KeyRefusal why) {
    {
        std::lock_guard lock(mutex_);
        lastNews_ = os::tickCount64();
        ++seen_;
        if (arrival_ != Arrival::None) return;
        arrival_ = Arrival::Refused;
        refusal_ = why;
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
    return !KeyRoots(key_).empty() && os::tickCount64() - lastNews_ >= kSettleMs;
}

CKeyArrival::Arrival CKeyArrival::WaitForKey(uint32_t timeoutMs) {
    std::unique_lock lock(mutex_);
    const uint64_t deadline = os::tickCount64() + timeoutMs;
    arrived_.wait_for(lock, os::realDuration(timeoutMs),
                      [this] { return arrival_ != Arrival::None; });
    while (arrival_ == Arrival::Accepted && !Settled() && os::tickCount64() < deadline)
        arrived_.wait_for(lock, os::realDuration(kRecheckMs));
    return arrival_ == Arrival::Accepted && !Settled() ? Arrival::None : arrival_;
}

sdk::DeviceHandle CKeyArrival::Key() const {
    std::lock_guard lock(mutex_);
    return key_;
}

int CKeyArrival::KeysSeen() const {
    std::lock_guard lock(mutex_);
    return seen_;
}

KeyRefusal CKeyArrival::Refusal() const {
    std::lock_guard lock(mutex_);
    return refusal_;
}

}  // namespace bootutility::job
