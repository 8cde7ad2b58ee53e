#pragma once
// The one listener for keys of every front end (the window, the headless formatter, a
// command-line tool on a real machine). It hears the SDK's key callbacks, applies the
// acceptance checks with the UI description's accepted texts, counts the keys of ours, and tells
// its owner what happened in the owner's own words: a key accepted, a key refused and why, a
// second key, the key gone, the key changed. What the owner then shows or does is its own
// business; which keys count is decided here only.
#include <atomic>
#include <cstdint>
#include <string>

#include "bootutility/job/KeyAcceptance.h"
#include "sdk/core/DeviceHandle.h"
#include "sdk/core/DeviceRecord.h"
#include "sdk/discovery/DeviceListener.h"

namespace bootutility::job {

enum class KeyRefusal {
    NotOurs,      // the texts are not the accepted ones: another maker's device, passed over
    Unsupported,  // ours, with a firmware this utility may not format
};

// What the watch tells. Every call comes on the SDK's poll thread and must return soon without
// waiting for the owner's own thread (post, signal, count).
class CKeyWatchOwner {
public:
    virtual ~CKeyWatchOwner() = default;
    // The first accepted key (the current key now).
    virtual void KeyAccepted(const sdk::DeviceHandle& key) = 0;
    virtual void KeyRefused(const sdk::DeviceHandle& key, KeyRefusal why) = 0;
    // Another accepted key while one is present (it is the current key now).
    virtual void SecondKey(const sdk::DeviceHandle& key) = 0;
    // The current key left.
    virtual void KeyGone(const sdk::DeviceHandle& key) = 0;
    // The current key gained or lost a volume or an interface: its drive may be known now.
    virtual void KeyChanged(const sdk::DeviceHandle& key) = 0;
};

// AllowedVen and AllowedProd of the UI description; each may list several names.
struct AcceptedTexts {
    std::string vendor;
    std::string product;
};
// The accepted texts of the loaded UI description (empty texts when none is loaded).
AcceptedTexts AcceptedTextsOfUIDocument();

class CKeyWatch : public sdk::DeviceListener {
public:
    explicit CKeyWatch(CKeyWatchOwner& owner);
    // Stops listening first: no callback reaches the owner afterwards.
    ~CKeyWatch() override;
    CKeyWatch(const CKeyWatch&) = delete;
    CKeyWatch& operator=(const CKeyWatch&) = delete;

    // Listens with these accepted texts; keys already present are announced at once.
    void Start(AcceptedTexts texts);
    // Stops listening; returns once no callback is in flight. Starting again is allowed.
    void Stop();

    const AcceptedTexts& Texts() const { return texts_; }
    // The checks themselves, for a test to replace the firmware query.
    CKeyAcceptance& Acceptance() { return acceptance_; }

    // The latest accepted key that has not left; null when none. Safe from any thread.
    sdk::DeviceHandle CurrentKey() const { return sdk::DeviceHandle(current_.load()); }
    // Accepted keys present (a key that left while another was current is still counted, as
    // only the current key's departure is seen).
    uint16_t AcceptedKeys() const { return accepted_; }
    // True once after the first key refused as unsupported, until taken: the program's one
    // report of it.
    bool TakeUnsupportedKey() { return unsupported_.exchange(0) != 0; }

    // The SDK's callbacks (its poll thread); a test calls them as that thread would.
    void DeviceConnected(sdk::DeviceHandle device) override;
    void DeviceDisconnected(sdk::DeviceHandle device) override;
    void DeviceChanged(sdk::DeviceHandle device) override;

private:

    CKeyWatchOwner& owner_;
    CKeyAcceptance acceptance_;
    AcceptedTexts texts_;
    bool listening_ = false;
    // Written on the SDK's thread, read on the owner's.
    std::atomic<sdk::DeviceRecord*> current_{nullptr};
    std::atomic<uint16_t> accepted_{0};
    std::atomic<uint16_t> unsupported_{0};
    std::atomic<bool> unsupportedSeen_{false};
};

}  // namespace bootutility::job
