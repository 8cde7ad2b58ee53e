#pragma once
// A simulated PC with one Datakite plugged in, its storage a raw disk image, and the SDK started
// on it. The key is plugged in as a user plugs it (volume, then its HID interface) and reaches
// the tool as the window gets it (KeyArrival.h).
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "KeyArrival.h"
#include "KeyOptions.h"
#include "machine/sim/Family.h"
#include "machine/sim/key/KeySettings.h"
#include "sdk/core/DeviceHandle.h"

namespace machine::sim {
class ImageFileStorage;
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
    bool writeProtected = false;
    bool privateZoneOpen = false;
    uint32_t deviceFlags = 0;  // as GetDeviceFlags reports them (firmware 4.30 and later)
};

// The key comes back this long after the format's FormatDone (scaled milliseconds), well within
// the job's wait for it.
constexpr uint32_t kKeyBackAfterFormatMs = 1000;

class SimulatedDatakite {
public:
    static constexpr char kDriveLetter = 'E';
    using Arrival = KeyArrival::Arrival;

    // Null with the reason in error when the image cannot be opened or the key not plugged in.
    static std::unique_ptr<SimulatedDatakite> Create(const KeySpec& spec, std::string& error);
    // Stops listening, stops the SDK and takes the PC away.
    ~SimulatedDatakite();
    SimulatedDatakite(const SimulatedDatakite&) = delete;
    SimulatedDatakite& operator=(const SimulatedDatakite&) = delete;

    // Waits (scaled milliseconds) for the key (KeyArrival.h).
    Arrival WaitForKey(uint32_t timeoutMs) { return arrival_->WaitForKey(timeoutMs); }
    // The listener's key, once accepted.
    sdk::DeviceHandle Handle() const { return arrival_->Handle(); }
    // Why the key was refused, once refused.
    std::string Reason() const { return arrival_->Reason(); }
    // The errno of the latest write its image refused; 0 when none was.
    int WriteError() const;
    machine::sim::SimKey& Key() { return *key_; }

private:
    SimulatedDatakite() = default;
    std::string start(const KeySpec& spec);

    std::shared_ptr<machine::sim::SimMachine> pc_;
    std::shared_ptr<machine::sim::SimKey> key_;
    std::shared_ptr<machine::sim::ImageFileStorage> image_;
    std::unique_ptr<KeyArrival> arrival_;
};

}  // namespace dkformat
