#pragma once
// The format job on a simulated PC where keys come and go as a person plugs them: discovery finds
// them, the job's key watch accepts one, and the job formats it. A test names the moment at
// which a fault strikes by the request the PC's storage sees (the key pulled once a given write
// has gone through, another stick put at its letter); the PC's request log then tells which
// device received which write, sector, file or label.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "JobFixture.h"
#include "bootutility/job/KeyArrival.h"
#include "common/SimPc.h"
#include "machine/sim/storage/RequestLog.h"

namespace jobtest {

using machine::sim::IoRequestRecord;
using machine::sim::PluggedDevice;

// Where a format of the bench's key writes: the first sector of each region.
struct Regions {
    uint32_t mbr = 0;
    uint32_t bootSector = 0;
    uint32_t fat1 = 0;
    uint32_t fat2 = 0;
    uint32_t root = 0;
    uint32_t data = 0;
};

// Whether a request is a successful WRITE(10) whose range covers lba.
bool writesSector(const IoRequestRecord& r, uint32_t lba);

class FaultBench : public ::testing::Test {
public:  // the rows of a table set their faults up through the bench
    static constexpr uint32_t kSectors = 131072;  // 64 MiB
    static constexpr char kLetter = 'E';

    explicit FaultBench(machine::sim::MachineDescription family = Family::WinXP);
    ~FaultBench() override;

    // A Datakite of the bench's size on an image file in the scratch folder, named after its
    // serial; plugged in and accepted by the key watch when it is the first one.
    std::shared_ptr<SimKey> makeKey(const std::string& serial);
    PluggedDevice plug(std::shared_ptr<SimKey> key, char letter = kLetter);
    // Starts the key watch and waits until it accepts a key; false when none was accepted.
    bool acceptKey();
    // One run of the job on the accepted key, to its end: its final reports.
    std::vector<Posted> run(bool bootable, const std::string& label = "FAULTS");

    // Once `when` holds for a request, `act` runs on the thread that made it, right after it (a
    // pull, a plug); once only.
    void at(std::function<bool(const IoRequestRecord&)> when, std::function<void()> act);
    // The key is pulled out: its volume leaves, then the system announces it.
    void pull() { pc.unplug(first); }
    // Pulls the key out (unless it is out already) and waits until discovery has heard of it,
    // so that the next key plugged in at its letter is news.
    void pullAndWait();
    // Pulls the key out once it has vanished (a fault on the key itself made it stop answering).
    void pullWhenGone();

    // The attached-key ids of every device that received a write (sector, file or label).
    std::vector<uint32_t> writtenDevices();
    // The image file of a key made by makeKey.
    std::filesystem::path imageOf(const std::string& serial) const;
    std::string imageBytes(const std::string& serial) const;

    static Regions regions();

    zdtest::HeldTime time;
    zdtest::ScratchFolder folder;
    zdtest::SimPc pc;
    std::shared_ptr<SimKey> key;  // the first key
    PluggedDevice first;
    RecordingTarget target;
    std::unique_ptr<bootutility::job::CKeyArrival> arrival;
    std::unique_ptr<CBootFormatJob> job;
};

}  // namespace jobtest
