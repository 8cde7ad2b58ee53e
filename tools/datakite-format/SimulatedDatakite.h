#pragma once
// A simulated PC with one Datakite plugged in, its storage a raw disk image, and the SDK started
// on it. The key is plugged in as a user plugs it (volume, then its HID interface) and reaches
// the tool as the window gets it: through a device listener, judged by the acceptance checks.
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

#include "KeyOptions.h"
#include "machine/sim/Family.h"
#include "machine/sim/key/KeySettings.h"
#include "sdk/core/DeviceHandle.h"
#include "sdk/discovery/DeviceListener.h"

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
    bool writeProtected = false;
    bool privateZoneOpen = false;
    uint32_t deviceFlags = 0;  // as GetDeviceFlags reports them (firmware 4.30 and later)
};

// The key comes back this long after the format's FormatDone (scaled milliseconds), within the
// job's attempts to write the system files.
constexpr uint32_t kKeyBackAfterFormatMs = 1000;

class SimulatedDatakite : private sdk::DeviceListener {
public:
    static constexpr char kDriveLetter = 'E';

    enum class Arrival {
        Accepted,  // one of ours, with a firmware this utility formats
        Refused,   // the acceptance checks turned it away
        None,      // nothing arrived in time
    };

    // Null with the reason in error when the image cannot be opened or the key not plugged in.
    static std::unique_ptr<SimulatedDatakite> Create(const KeySpec& spec, std::string& error);
    // Stops listening, stops the SDK and takes the PC away.
    ~SimulatedDatakite() override;
    SimulatedDatakite(const SimulatedDatakite&) = delete;
    SimulatedDatakite& operator=(const SimulatedDatakite&) = delete;

    // Waits (scaled milliseconds) for the listener to hear of the key. An accepted key is
    // handed out once it has its drive and discovery has settled (no news of it for a second),
    // as a user sees it in the window before pressing Start.
    Arrival WaitForKey(uint32_t timeoutMs);
    // The listener's key, once accepted.
    sdk::DeviceHandle Handle() const;
    machine::sim::SimKey& Key() { return *key_; }

private:
    SimulatedDatakite() = default;
    std::string start(const KeySpec& spec);
    void DeviceConnected(sdk::DeviceHandle device) override;
    void DeviceDisconnected(sdk::DeviceHandle) override {}
    void DeviceChanged(sdk::DeviceHandle device) override;
    bool Settled() const;  // under mutex_

    std::shared_ptr<machine::sim::SimMachine> pc_;
    std::shared_ptr<machine::sim::SimKey> key_;
    bool listening_ = false;
    bool watching_ = false;  // the SDK watches the PC's devices (not on NT 4)
    mutable std::mutex mutex_;
    std::condition_variable arrived_;
    Arrival arrival_ = Arrival::None;
    sdk::DeviceHandle handle_;
    uint64_t lastNews_ = 0;  // os::tickCount64() of the last callback
};

}  // namespace dkformat
