#pragma once
// The SDK started on the current machine with the job's key watch, as the window starts it: the
// accepted vendor and product texts from the UI description, and the first key that connects
// judged by the acceptance checks (bootutility/job/KeyArrival.h). Both the simulated and the
// real Datakite of this tool arrive through it.
#include <cstdint>
#include <string>

#include "bootutility/job/KeyArrival.h"
#include "sdk/core/DeviceHandle.h"

namespace dkformat {

class KeyArrival {
public:
    using Arrival = bootutility::job::CKeyArrival::Arrival;

    // Starts the SDK and listens.
    KeyArrival();
    // Stops listening and stops the SDK.
    ~KeyArrival();
    KeyArrival(const KeyArrival&) = delete;
    KeyArrival& operator=(const KeyArrival&) = delete;

    // Whether the SDK watches the machine's devices at all (not on NT 4).
    bool Watching() const { return watching_; }
    // Waits (scaled milliseconds) for the first key; without the SDK's watch nothing more will
    // come, and what was heard so far is the answer.
    Arrival WaitForKey(uint32_t timeoutMs) {
        return arrival_.WaitForKey(watching_ ? timeoutMs : 0);
    }
    // The accepted key.
    sdk::DeviceHandle Handle() const { return arrival_.Key(); }
    // Why the first refused device was refused.
    std::string Reason() const { return arrival_.Reason(); }
    // Keys connected so far (accepted or not).
    int KeysSeen() const { return arrival_.KeysSeen(); }

private:
    bool watching_ = false;
    bootutility::job::CKeyArrival arrival_;
};

}  // namespace dkformat
