#pragma once
// One simulated HID interface: its attributes, strings, report capabilities and the input reports
// it has sent and nobody has read yet. What it answers to an output report is its subclass's
// business (a key runs its vendor commands; a mouse takes no output reports at all).
// Thread-safe: reports are written by command threads and read by a reader thread.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "machine/Hid.h"
#include "machine/HidCapabilities.h"

namespace machine::sim {

struct HidIdentity {
    HidAttributes attributes;
    // UTF-8 here; the interface hands them out as UTF-16, of any length.
    std::string manufacturer;
    std::string product;
    std::string serial;
};

// Faults of the report channel, on top of whatever the device behind it does.
struct HidFaults {
    bool silent = false;           // output reports are taken, nothing ever answers
    bool shortReports = false;     // every input report arrives one byte short
    bool refuseWrites = false;     // output reports are refused
    uint32_t writeShortBy = 0;     // an output report is taken this many bytes short
    // After readsBeforeFailure reads that find a report, the next failedReads such reads fail
    // and leave the report queued.
    uint32_t readsBeforeFailure = 0;
    uint32_t failedReads = 0;
    // Every input report passes through this before the host may read it: it may change,
    // shorten or lengthen the report; a report it empties is lost.
    std::function<void(std::vector<uint8_t>& report)> rewriteInput;
};

class SimHidDevice {
public:
    SimHidDevice(HidIdentity identity, HidCapabilities capabilities);
    virtual ~SimHidDevice();
    SimHidDevice(const SimHidDevice&) = delete;
    SimHidDevice& operator=(const SimHidDevice&) = delete;

    const HidIdentity& identity() const { return identity_; }
    const HidCapabilities& capabilities() const { return capabilities_; }

    // An output report from the host; *taken is how many bytes the interface accepted.
    bool write(const uint8_t* report, uint32_t length, uint32_t* taken);
    // The next input report, waiting at most timeoutMs scaled milliseconds.
    HidReadResult read(uint8_t* buffer, uint32_t length, uint32_t timeoutMs, uint32_t* got);

    // The device is unplugged: reads and writes fail from now on, waiting readers wake up.
    void detach();
    bool isDetached() const;

    void setFaults(HidFaults faults);
    HidFaults faults() const;
    // Output reports received so far (also those a silent device ignored).
    std::vector<std::vector<uint8_t>> outputLog() const;
    size_t pendingInputReports() const;

protected:
    // A complete output report; the device answers by calling sendInput. Called without the
    // device's lock held.
    virtual bool onOutputReport(const std::vector<uint8_t>& report);
    // Queues one input report for the host.
    void sendInput(std::vector<uint8_t> report);

private:
    const HidIdentity identity_;
    const HidCapabilities capabilities_;
    mutable std::mutex mutex_;
    std::condition_variable inputArrived_;
    std::deque<std::vector<uint8_t>> input_;
    std::vector<std::vector<uint8_t>> outputLog_;
    HidFaults faults_;
    bool detached_ = false;
};

}  // namespace machine::sim
