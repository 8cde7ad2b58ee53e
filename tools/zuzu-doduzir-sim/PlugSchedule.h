#pragma once
// Plugs the launch's devices into the simulated PC and pulls them out at their times, on a
// thread of its own: a plug-in takes as long as a real one (the key's interface follows its
// volume), and the window must not wait for it.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "SimDevices.h"
#include "machine/sim/plug/SimPlugBoard.h"

namespace zdsim {

class CPlugSchedule {
public:
    // report receives one line per plug-in and removal.
    CPlugSchedule(machine::sim::SimMachine& pc, std::vector<PreparedDevice> devices,
                  std::function<void(const std::string&)> report);
    ~CPlugSchedule();
    CPlugSchedule(const CPlugSchedule&) = delete;
    CPlugSchedule& operator=(const CPlugSchedule&) = delete;

    // Times count from here. Starting twice does nothing.
    void Start();
    // Wakes the thread and waits for it; what is plugged in stays plugged in.
    void Stop();

    const std::vector<PreparedDevice>& Devices() const { return devices_; }

private:
    struct Step {
        uint32_t atMs;
        size_t device;
        bool plug;
    };

    void Run();
    // False when stopped before atMs.
    bool WaitUntil(uint64_t startTick, uint32_t atMs);
    void Plug(size_t index);
    void Unplug(size_t index);

    machine::sim::SimPlugBoard board_;
    std::vector<PreparedDevice> devices_;
    std::vector<machine::sim::PluggedDevice> plugged_;
    std::vector<Step> steps_;
    std::function<void(const std::string&)> report_;

    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace zdsim
