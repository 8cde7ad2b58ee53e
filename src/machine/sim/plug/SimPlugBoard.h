#pragma once
// Plugging devices into the simulated PC and pulling them out, with what the system announces
// then, in the order and with the delays of a real plug-in.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "machine/sim/hid/SimHidDevice.h"
#include "machine/sim/key/SimKey.h"

namespace machine::sim {

class SimMachine;

// One plugged device, as the board hands it back for unplugging.
struct PluggedDevice {
    std::shared_ptr<SimKey> key;          // null for a device that is not a key
    std::shared_ptr<SimHidDevice> hid;    // null without a HID interface
    std::string hidPath;
};

class SimPlugBoard {
public:
    explicit SimPlugBoard(SimMachine& machine);

    // A HID interface alone: present at a new path, then announced.
    PluggedDevice plugHid(std::shared_ptr<SimHidDevice> device);
    // A key's HID interface alone (its identity from the key's settings unless given).
    PluggedDevice plugKeyInterface(std::shared_ptr<SimKey> key,
                                   std::optional<HidIdentity> identity = std::nullopt,
                                   std::optional<HidCapabilities> capabilities = std::nullopt);
    // Gone, then announced.
    void unplug(PluggedDevice& device);
    // The system comes back from suspend.
    void resume();

private:
    SimMachine& machine_;
};

}  // namespace machine::sim
