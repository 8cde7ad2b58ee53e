/*
 * Keeps the newest kCapacity commands and drops the oldest once full, while total_ counts every
 * add. clear resets both.
 */
#include "machine/sim/key/CommandLog.h"

namespace machine::sim {

void CommandLog::add(LoggedCommand entry) {
    if (entry.cdb.size() > kMaxCdbBytes) entry.cdb.resize(kMaxCdbBytes);
    if (entries_.size() == kCapacity) entries_.pop_front();
    entries_.push_back(std::move(entry));
    ++total_;
}

void CommandLog::clear() {
    entries_.clear();
    total_ = 0;
}

}  // namespace machine::sim
