#pragma once
// A simulated PC with one Datakite plugged in, its storage a raw disk image, and the SDK started
// on it. For now the key is attached to the PC's storage stack directly and its record filled as
// discovery fills it (drive, firmware, identity, API families; on Windows Me its ASPI address);
// discovery will later find it through a listener instead.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "machine/sim/Family.h"
#include "machine/sim/key/KeySettings.h"
#include "sdk/core/DeviceRecord.h"

namespace machine::sim {
class SimKey;
class SimMachine;
}  // namespace machine::sim

namespace dkformat {

struct KeySpec {
    std::filesystem::path image;
    uint32_t sectors = 0;
    machine::sim::KeyGeometry geometry;
    std::string firmware;
    std::string serial;
    machine::sim::Family family = machine::sim::Family::WinXP;
};

// What a key of `sectors` sectors reports when nobody says otherwise: 16 heads, 63 sectors per
// track and as many cylinders as fit (0 below one cylinder, at most 65535).
machine::sim::KeyGeometry DefaultGeometry(uint32_t sectors);

class SimulatedDatakite {
public:
    static constexpr char kDriveLetter = 'E';

    // Null with the reason in error when the image cannot be opened or the key not attached.
    static std::unique_ptr<SimulatedDatakite> Create(const KeySpec& spec, std::string& error);
    // Stops the SDK and takes the PC away.
    ~SimulatedDatakite();
    SimulatedDatakite(const SimulatedDatakite&) = delete;
    SimulatedDatakite& operator=(const SimulatedDatakite&) = delete;

    sdk::DeviceRecord& Record() { return record_; }
    machine::sim::SimKey& Key() { return *key_; }

private:
    SimulatedDatakite() = default;
    std::string start(const KeySpec& spec);

    std::shared_ptr<machine::sim::SimMachine> pc_;
    std::shared_ptr<machine::sim::SimKey> key_;
    sdk::DeviceRecord record_;
};

}  // namespace dkformat
