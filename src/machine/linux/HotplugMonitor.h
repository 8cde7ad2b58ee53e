#pragma once
// Watches for disks, SCSI generic nodes and HID interfaces coming and going, and calls back on
// its own thread after each such event. The udev daemon's events are taken where one runs (the
// device nodes are ready, with their permissions, when they arrive); where none runs, the
// kernel's uevents are read from netlink directly.
#include <functional>
#include <string>
#include <thread>

namespace machine::linuxhost {

class HotplugMonitor {
public:
    // Starts watching; onEvent gets the event's subsystem and action.
    explicit HotplugMonitor(std::function<void(const std::string&, const std::string&)> onEvent);
    ~HotplugMonitor();
    HotplugMonitor(const HotplugMonitor&) = delete;
    HotplugMonitor& operator=(const HotplugMonitor&) = delete;

    bool watching() const { return source_ >= 0; }
    bool fromDaemon() const { return daemon_ != nullptr; }

private:
    void run();
    void readKernel();
    void readDaemon();

    std::function<void(const std::string&, const std::string&)> onEvent_;
    void* udev_ = nullptr;
    void* daemon_ = nullptr;  // the udev monitor when a daemon runs
    int source_ = -1;         // the socket read
    int wake_ = -1;           // an eventfd that ends the thread
    std::thread thread_;
};

// Whether a udev daemon runs on this system (its control socket is there).
bool udevDaemonRuns();

}  // namespace machine::linuxhost
