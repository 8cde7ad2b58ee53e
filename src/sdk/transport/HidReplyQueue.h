#pragma once
// What passes between a HID report channel and the reader thread: the channel's queue of
// replies (a report, or none for a failed read) and the read jobs that fill it. A channel's
// Prepare starts a new generation; replies of jobs from an older one are dropped, so nothing of
// an abandoned exchange reaches the next.
#include <array>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>

#include "machine/Handle.h"

namespace machine {
class Machine;
}

namespace sdk {

using HidReport = std::array<uint8_t, 63>;

class HidReplyQueue {
public:
    // A new exchange: pending replies are dropped and earlier jobs stop delivering.
    uint64_t NewGeneration();
    uint64_t Generation() const;
    // count more replies will come from a job of the current generation.
    void Expect(uint32_t count);
    // A reply of a job; false when the job belongs to an older generation (it should stop).
    bool Deliver(uint64_t generation, std::optional<HidReport> reply);
    // The job ends early: its remaining replies will not come.
    void Cancel(uint64_t generation, uint32_t remaining);
    // The next reply; none when none is due or none came within timeoutMs (scaled). A failed
    // read is a reply holding no report.
    std::optional<std::optional<HidReport>> Take(uint32_t timeoutMs);

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::optional<HidReport>> replies_;
    uint32_t outstanding_ = 0;
    uint64_t generation_ = 0;
};

struct HidReadJob {
    std::shared_ptr<machine::Machine> machine;
    machine::Handle handle = machine::kInvalidHandle;
    uint32_t expected = 0;
    std::shared_ptr<HidReplyQueue> replies;
    uint64_t generation = 0;
};

}  // namespace sdk
