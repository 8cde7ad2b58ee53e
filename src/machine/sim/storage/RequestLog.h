#pragma once
// Every device request that reached the simulated storage stack, byte for byte as the caller
// handed it over: DeviceIoControl calls and ASPI commands. Lets a test check the exact blocks a
// caller built, and that nothing was sent. Bounded, so a long demo run cannot grow it forever.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "machine/Handle.h"

namespace machine::sim {

struct IoRequestRecord {
    enum class Kind { DeviceIoControl, Aspi };

    Kind kind = Kind::DeviceIoControl;
    Handle handle = kInvalidHandle;  // DeviceIoControl only
    std::string path;                // the path the handle was opened with
    uint32_t code = 0;               // DeviceIoControl only
    std::vector<uint8_t> input;      // the input block (ASPI: the 80-byte SRB as sent)
    uint32_t inSize = 0;
    uint32_t outSize = 0;
    // The command block the request carried, once resolved (empty when it carried none or it
    // could not be read).
    std::vector<uint8_t> cdb;
    bool succeeded = false;  // ASPI: the command completed
    uint32_t error = 0;      // the last error of a failed call; ASPI: the final SRB status
    uint64_t tick = 0;       // os::tickCount64() when the request was logged
};

class RequestLog {
public:
    static constexpr size_t kCapacity = 100000;

    void add(IoRequestRecord record);
    std::vector<IoRequestRecord> entries() const;
    void clear();

private:
    mutable std::mutex mutex_;
    std::deque<IoRequestRecord> entries_;
};

}  // namespace machine::sim
