#pragma once
// What the discovery tests share: a simulated PC of a chosen family, the SDK's log lines, a
// listener that records its callbacks, and waiting in scaled time.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "machine/Machine.h"
#include "machine/sim/SimMachine.h"
#include "os/Clock.h"
#include "os/DebugOutput.h"
#include "sdk/core/DeviceRecord.h"
#include "sdk/core/PlatformInfo.h"
#include "sdk/discovery/SdkInit.h"
#include "sdk/discovery/DeviceListener.h"

namespace sdk::test {

// Polls cond every 10 scaled milliseconds for at most ms scaled milliseconds.
inline bool waitUntil(const std::function<bool()>& cond, uint32_t ms = 60000) {
    const uint64_t end = os::tickCount64() + ms;
    while (!cond()) {
        if (os::tickCount64() >= end) return false;
        os::sleepMs(10);
    }
    return true;
}

struct Callback {
    uint32_t code;  // kNotifyConnected, kNotifyDisconnected, kNotifyChanged
    DeviceHandle device;
    std::string serial;
    uint32_t status;
};

class RecordingListener : public DeviceListener {
public:
    ~RecordingListener() override { UnregisterDeviceListener(this); }

    void DeviceConnected(DeviceHandle d) override { add(kNotifyConnected, d); }
    void DeviceDisconnected(DeviceHandle d) override { add(kNotifyDisconnected, d); }
    void DeviceChanged(DeviceHandle d) override { add(kNotifyChanged, d); }

    std::vector<Callback> calls() const {
        std::lock_guard lock(mutex_);
        return calls_;
    }
    size_t count() const {
        std::lock_guard lock(mutex_);
        return calls_.size();
    }
    bool waitForCalls(size_t n, uint32_t ms = 60000) const {
        return waitUntil([&] { return count() >= n; }, ms);
    }
    // Runs inside every callback, after it was recorded (on the poll thread).
    std::function<void(const Callback&)> onCall;

private:
    void add(uint32_t code, DeviceHandle d) {
        Callback c{code, d, d ? d.Record()->Serial() : std::string(), d ? d.Record()->Status() : 99u};
        {
            std::lock_guard lock(mutex_);
            calls_.push_back(c);
        }
        if (onCall) onCall(c);
    }

    mutable std::mutex mutex_;
    std::vector<Callback> calls_;
};

class DiscoveryTest : public ::testing::Test {
protected:
    void TearDown() override {
        SdkFini();
        machine::setCurrent(nullptr);
    }

    std::shared_ptr<machine::sim::SimMachine> install(
        machine::sim::MachineDescription description = machine::sim::Family::WinXP) {
        pc = machine::sim::SimMachine::install(std::move(description));
        return pc;
    }

    // The platform type of the installed PC, detected afresh (the SDK hands its own on).
    static uint32_t platform() { return PlatformInfo().PlatformType(); }

    // The message part of every SDK log line so far.
    std::vector<std::string> messages() const {
        std::vector<std::string> out;
        for (const auto& line : capture.lines()) {
            const size_t at = line.find("]: ");
            if (line.rfind("[RIDIDO] ", 0) == 0 && at != std::string::npos)
                out.push_back(line.substr(at + 3));
        }
        return out;
    }
    bool logged(const std::string& message) const {
        for (const auto& m : messages())
            if (m == message) return true;
        return false;
    }
    size_t countLogged(const std::string& message) const {
        size_t n = 0;
        for (const auto& m : messages()) n += m == message;
        return n;
    }

    os::DebugOutputCapture capture;
    std::shared_ptr<machine::sim::SimMachine> pc;
};

// A record as an event would carry it.
inline DeviceRecord makeRecord(const std::string& serial, uint32_t mask, uint32_t type,
                               const std::string& path = {}) {
    DeviceRecord r;
    r.SetSerial(serial);
    r.SetDriveMask(mask);
    r.SetDeviceType(type);
    if (!path.empty()) r.SetPath(type, path);
    if (type == kDeviceTypeHid) r.SetPath(0, path);
    r.SetStatus(kStatusConnected);
    return r;
}

constexpr uint32_t kDriveE = 1u << 4;
constexpr uint32_t kDriveF = 1u << 5;
constexpr uint32_t kDriveG = 1u << 6;

}  // namespace sdk::test
