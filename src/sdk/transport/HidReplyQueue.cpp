/*
 * Counts the replies due in the current generation and queues them as they arrive; Take waits
 * until one is queued or none is due. Jobs tag each delivery with their generation, and
 * NewGeneration clears both the queue and the count, so deliveries from older jobs are refused.
 */
#include "sdk/transport/HidReplyQueue.h"

#include "os/Clock.h"

namespace sdk {

uint64_t HidReplyQueue::NewGeneration() {
    std::lock_guard lock(mutex_);
    replies_.clear();
    outstanding_ = 0;
    return ++generation_;
}

uint64_t HidReplyQueue::Generation() const {
    std::lock_guard lock(mutex_);
    return generation_;
}

void HidReplyQueue::Expect(uint32_t count) {
    std::lock_guard lock(mutex_);
    outstanding_ += count;
}

bool HidReplyQueue::Deliver(uint64_t generation, std::optional<HidReport> reply) {
    {
        std::lock_guard lock(mutex_);
        if (generation != generation_) return false;
        replies_.push_back(std::move(reply));
        // The count stops at 0, and a delivery beyond what was expected is still queued.
        if (outstanding_ > 0) --outstanding_;
    }
    changed_.notify_all();
    return true;
}

void HidReplyQueue::Cancel(uint64_t generation, uint32_t remaining) {
    {
        std::lock_guard lock(mutex_);
        if (generation != generation_) return;
        // For example, 3 outstanding with 5 cancelled leaves 0, not a wrapped value.
        outstanding_ = outstanding_ > remaining ? outstanding_ - remaining : 0;
    }
    changed_.notify_all();
}

std::optional<std::optional<HidReport>> HidReplyQueue::Take(uint32_t timeoutMs) {
    std::unique_lock lock(mutex_);
    const bool settled = changed_.wait_for(lock, os::realDuration(timeoutMs), [&] {
        return !replies_.empty() || outstanding_ == 0;
    });
    // A time-out, or nothing due and nothing queued, gives no reply.
    if (!settled || replies_.empty()) return std::nullopt;
    std::optional<HidReport> reply = std::move(replies_.front());
    replies_.pop_front();
    return reply;
}

}  // namespace sdk
