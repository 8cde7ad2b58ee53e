#pragma once
// What one device request came to, as DeviceIoControl reports it to its caller.
#include <cstdint>
#include <vector>

namespace machine::sim {

struct IoOutcome {
    bool ok = false;
    uint32_t error = 0;  // the last error when !ok
    uint32_t bytesReturned = 0;
    std::vector<uint8_t> cdb;  // the command block the request carried, for the request log

    static IoOutcome failure(uint32_t error) {
        IoOutcome o;
        o.error = error;
        return o;
    }
};

}  // namespace machine::sim
