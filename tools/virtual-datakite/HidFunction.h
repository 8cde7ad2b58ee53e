#pragma once
// The key's HID interface on the USB bus: the same SimHidKeyInterface the simulated PC's HID
// stack talks to, with its reports as the wire carries them. The interface's reports are 63
// bytes with report ID 0 in front; without report IDs in the descriptor the ID byte never
// travels, so 62 bytes go each way.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "machine/sim/hid/SimHidKeyInterface.h"

namespace vdk {

class HidFunction {
public:
    explicit HidFunction(std::shared_ptr<machine::sim::SimHidKeyInterface> device);

    // An output report from the host (interrupt OUT or SET_REPORT). False: refused.
    bool output(std::span<const uint8_t> report);
    // The next input report the key has sent, if any (never waits).
    std::optional<std::vector<uint8_t>> nextInput();

private:
    std::shared_ptr<machine::sim::SimHidKeyInterface> device_;
};

}  // namespace vdk
