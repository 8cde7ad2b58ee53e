/*
 * Keeps the newest kCapacity records in a deque and stamps each with the tick count on arrival.
 * Each record is passed to an optional watcher after the lock is released.
 */
#include "machine/sim/storage/RequestLog.h"

#include "machine/sim/key/ScsiTypes.h"
#include "os/Clock.h"

namespace machine::sim {

bool IoRequestRecord::wrote() const {
    switch (kind) {
        case Kind::DeviceIoControl:
        // A device command counts as a write only when it succeeded and its CDB's first byte is
        // WRITE(10); no other opcode counts.
        case Kind::Aspi: return succeeded && !cdb.empty() && cdb[0] == scsi::kWrite10;
        case Kind::FileOpen:
        case Kind::FileWrite:
        case Kind::FileStatus:
        case Kind::VolumeLabel: return succeeded;
    }
    return false;
}

void RequestLog::add(IoRequestRecord record) {
    record.tick = os::tickCount64();
    std::shared_ptr<Watcher> watcher;
    {
        std::lock_guard lock(mutex_);
        // When the log is full, the oldest record is dropped first.
        if (entries_.size() == kCapacity) entries_.pop_front();
        entries_.push_back(record);
        // Copies the shared pointer, so a concurrent setWatcher cannot destroy the function while
        // it runs outside the lock.
        watcher = watcher_;
    }
    if (watcher && *watcher) (*watcher)(record);
}

std::vector<IoRequestRecord> RequestLog::entries() const {
    std::lock_guard lock(mutex_);
    return {entries_.begin(), entries_.end()};
}

void RequestLog::clear() {
    std::lock_guard lock(mutex_);
    entries_.clear();
}

void RequestLog::setWatcher(Watcher watcher) {
    std::lock_guard lock(mutex_);
    watcher_ = watcher ? std::make_shared<Watcher>(std::move(watcher)) : nullptr;
}

}  // namespace machine::sim
