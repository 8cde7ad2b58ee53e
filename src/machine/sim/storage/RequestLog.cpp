#include "machine/sim/storage/RequestLog.h"

#include "os/Clock.h"

namespace machine::sim {

void RequestLog::add(IoRequestRecord record) {
    record.tick = os::tickCount64();
    std::lock_guard lock(mutex_);
    if (entries_.size() == kCapacity) entries_.pop_front();
    entries_.push_back(std::move(record));
}

std::vector<IoRequestRecord> RequestLog::entries() const {
    std::lock_guard lock(mutex_);
    return {entries_.begin(), entries_.end()};
}

void RequestLog::clear() {
    std::lock_guard lock(mutex_);
    entries_.clear();
}

}  // namespace machine::sim
