#pragma once
// Makes sure one copy of the program runs: the first copy holds a named mutex for its whole life
// and listens on a channel named after it; a later copy finds the mutex taken, tells the first
// copy through the channel and gives up.
#include <cstdint>
#include <memory>
#include <string>

#include "os/InstanceChannel.h"
#include "os/NamedMutex.h"

namespace bootutility::ui {

class CInstanceGuard {
public:
    static constexpr int kFirstCopy = 1;
    static constexpr int kAnotherCopyRuns = 2;
    static constexpr uint32_t kMutexWaitMs = 1000;
    // How long a second copy waits for the first one to take its message.
    static constexpr uint32_t kSendWaitMs = 10000;

    CInstanceGuard() = default;
    virtual ~CInstanceGuard();
    CInstanceGuard(const CInstanceGuard&) = delete;
    CInstanceGuard& operator=(const CInstanceGuard&) = delete;

    // 1 when this is the first copy (the mutex is held and the channel listens), 2 when another
    // copy runs (it was sent message when it could be found).
    int Check(const std::string& name, uint32_t message);
    // Closes the channel and releases the mutex.
    void Release();

    const std::string& ChannelName() const { return channelName_; }

protected:
    // A later copy's message, on the channel's own thread: post, never touch windows here.
    // A subclass calls Release in its destructor, so that no message reaches it half destroyed.
    virtual void OnInstanceMessage(uint32_t message) = 0;

private:
    std::unique_ptr<os::NamedMutex> mutex_;
    bool owned_ = false;
    std::unique_ptr<os::InstanceChannel> channel_;
    std::string channelName_;
    uint32_t message_ = 0;
};

}  // namespace bootutility::ui
