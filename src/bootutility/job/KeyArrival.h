#pragma once
// A key watch for a command-line front end: it waits for the first key to be judged and hands
// out an accepted key once the key has its drive and discovery has settled, as a user sees it in
// the window before pressing Start. The front end prints and formats; the waiting lives here.
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>

#include "bootutility/job/KeyWatch.h"

namespace bootutility::job {

class CKeyArrival : private CKeyWatchOwner {
public:
    enum class Arrival {
        Accepted,  // one of ours, with a firmware this utility formats
        Refused,   // the acceptance checks turned it away (Refusal() says why)
        None,      // nothing arrived in time
    };
    // No news of the key for this long (os clock milliseconds) is discovery settled.
    static constexpr uint64_t kSettleMs = 1000;

    CKeyArrival() = default;
    ~CKeyArrival() override { Stop(); }

    // Listens with these accepted texts.
    void Start(AcceptedTexts texts) { watch_.Start(std::move(texts)); }
    // Stops listening (before the SDK stops); no news comes afterwards.
    void Stop() { watch_.Stop(); }
    // Waits (scaled milliseconds) for the first key to be judged; an accepted key only counts
    // once it has its drive and no news of it came for kSettleMs.
    Arrival WaitForKey(uint32_t timeoutMs);
    // The accepted key; null before.
    sdk::DeviceHandle Key() const;
    KeyRefusal Refusal() const;
    // Why the first refused device was refused (KeyRefusalReason.h), or why an accepted key
    // never became usable (the wait's answer is None then); empty otherwise.
    std::string Reason() const;
    // Keys connected so far, accepted or not.
    int KeysSeen() const;
    CKeyWatch& Watch() { return watch_; }

private:
    void KeyAccepted(const sdk::DeviceHandle& key) override;
    void KeyRefused(const sdk::DeviceHandle& key, KeyRefusal why) override;
    void SecondKey(const sdk::DeviceHandle&) override;
    void KeyGone(const sdk::DeviceHandle&) override { News(); }
    void KeyChanged(const sdk::DeviceHandle&) override { News(); }
    void News();
    bool Settled() const;  // under mutex_

    mutable std::mutex mutex_;
    std::condition_variable arrived_;
    Arrival arrival_ = Arrival::None;
    KeyRefusal refusal_ = KeyRefusal::NotOurs;
    std::string reason_;
    sdk::DeviceHandle key_;
    int seen_ = 0;
    uint64_t lastNews_ = 0;  // os::tickCount64() of the last callback
    // Last, so that it stops before the rest goes.
    CKeyWatch watch_{*this};
};

}  // namespace bootutility::job
