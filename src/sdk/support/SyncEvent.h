#pragma once
// An event: manual reset (stays signalled until Reset, wakes every waiter) or automatic reset
// (each signal releases one waiter). Events with the same name in this process are one event;
// the SDK never shares an event with another process. A moved-from or failed event is empty:
// its operations fail softly (0) without waiting.
#include <cstdint>
#include <memory>

#include "os/Clock.h"

namespace sdk {

class CSyncEvent {
public:
    CSyncEvent(bool manualReset, bool initialState, const char* name = nullptr);
    ~CSyncEvent();
    CSyncEvent(CSyncEvent&& other) noexcept;
    CSyncEvent& operator=(CSyncEvent&& other) noexcept;
    CSyncEvent(const CSyncEvent&) = delete;
    CSyncEvent& operator=(const CSyncEvent&) = delete;

    // 1 when the event was signalled within ms scaled milliseconds; 0 on time-out or when empty.
    int Wait(uint32_t ms = os::kInfinite);
    // 1 on success, 0 when empty.
    int Set();
    int Reset();
    bool IsEmpty() const { return m_state == nullptr; }

    struct State;

private:
    std::shared_ptr<State> m_state;
};

}  // namespace sdk
