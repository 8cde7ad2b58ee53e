#pragma once
// The commands a simulated key received, in order, with its answers: lets a test assert what
// reached the key, and that nothing did. Bounded, so a long demo run cannot grow it forever.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include "machine/sim/key/ScsiTypes.h"

namespace machine::sim {

struct LoggedCommand {
    std::vector<uint8_t> cdb;  // as received, at most kMaxCdbBytes
    DataDirection direction = DataDirection::None;
    uint32_t dataLength = 0;  // the caller's buffer
    CommandResult result;

    uint8_t opcode() const { return cdb.empty() ? 0 : cdb[0]; }
};

class CommandLog {
public:
    static constexpr size_t kCapacity = 100000;
    static constexpr size_t kMaxCdbBytes = 32;

    void add(LoggedCommand entry);
    std::vector<LoggedCommand> entries() const { return {entries_.begin(), entries_.end()}; }
    // Every command ever received, also those the bound has dropped.
    uint64_t total() const { return total_; }
    void clear();

private:
    std::deque<LoggedCommand> entries_;
    uint64_t total_ = 0;
};

}  // namespace machine::sim
