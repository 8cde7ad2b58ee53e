#include "FaultBench.h"

#include <algorithm>
#include <atomic>
#include <fstream>
#include <set>
#include <sstream>

#include "machine/sim/key/ByteOrder.h"
#include "machine/sim/key/ScsiTypes.h"
#include "machine/sim/storage/SimStorageStack.h"
#include "os/Clock.h"
#include "sdk/core/Facade.h"
#include "sdk/core/ResultCodes.h"
#include "sdk/format/VolumeGeometry.h"

namespace jobtest {

namespace {

constexpr uint8_t kSectorsPerTrack = 63;

}  // namespace

bool writesSector(const IoRequestRecord& r, uint32_t lba) {
    if (!r.wrote() || r.cdb.size() < 10 || r.cdb[0] != machine::sim::scsi::kWrite10) return false;
    const uint32_t first = machine::sim::getBe32(&r.cdb[2]);
    const uint32_t count = machine::sim::getBe16(&r.cdb[7]);
    return lba >= first && uint64_t{lba} < uint64_t{first} + count;
}

FaultBench::FaultBench(machine::sim::MachineDescription family) : pc(std::move(family)) {
    // Time moves only while every thread the run counts on sleeps: the poll thread, and the
    // job's worker while it runs. So discovery hears of a pulled key before the job's next
    // attempt on a loaded machine as on an idle one.
    // The driver's thread reads the job: the job exists before the driver starts.
    job = std::make_unique<CBootFormatJob>();
    time.drive([this] { return job->IsRunning() ? 2u : 1u; });
}

FaultBench::~FaultBench() {
    pc.machine().storageStack().requestLog().setWatcher(nullptr);
    // Time goes on moving for the ends of the job and the key watch, by a driver that no longer
    // reads the job.
    time.drive(1);
    job.reset();
    arrival.reset();
}

std::filesystem::path FaultBench::imageOf(const std::string& serial) const {
    return folder / (serial + ".img");
}

std::string FaultBench::imageBytes(const std::string& serial) const {
    std::ifstream in(imageOf(serial), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::shared_ptr<SimKey> FaultBench::makeKey(const std::string& serial) {
    KeySettings settings = zdtest::datakite("4.30", serial);
    settings.sectorCount = kSectors;
    settings.geometry = {16, kSectorsPerTrack, uint16_t(kSectors / (16 * kSectorsPerTrack))};
    settings.notReadyMsAfterFormatDone = kKeyBackAfterFormatMs;
    return zdtest::SimPc::key(settings, true, imageOf(serial));
}

PluggedDevice FaultBench::plug(std::shared_ptr<SimKey> k, char letter) {
    return pc.plug(std::move(k), letter);
}

bool FaultBench::acceptKey() {
    arrival = std::make_unique<bootutility::job::CKeyArrival>();
    arrival->Start({"Qor", "Datakite"});
    return arrival->WaitForKey(30000) == bootutility::job::CKeyArrival::Arrival::Accepted;
}

std::vector<Posted> FaultBench::run(bool bootable, const std::string& label) {
    target.clear();
    job->SetLabel(label);
    job->SetKey(arrival->Key());
    job->SetReportSink(&target);
    job->SetBootable(bootable ? 1 : 0);
    EXPECT_TRUE(job->Start());
    job->Wait();
    pc.machine().storageStack().requestLog().setWatcher(nullptr);
    return target.finals();
}

void FaultBench::pullAndWait() {
    if (first.storageId != 0) pull();
    const sdk::DeviceHandle last = arrival ? arrival->Key() : sdk::DeviceHandle();
    // A bound for failures only: discovery hears of it at its next look.
    for (int i = 0; i < 2000 && !last.IsNull() && sdk::GetDeviceStatus(last) == sdk::kResultSuccess;
         ++i)
        os::sleepMs(50);
}

void FaultBench::at(std::function<bool(const IoRequestRecord&)> when, std::function<void()> act) {
    auto done = std::make_shared<std::atomic<bool>>(false);
    pc.machine().storageStack().requestLog().setWatcher(
        [when = std::move(when), act = std::move(act), done](const IoRequestRecord& r) {
            if (!done->load() && when(r) && !done->exchange(true)) act();
        });
}

void FaultBench::pullWhenGone() {
    at([this](const IoRequestRecord&) { return key->isGone(); }, [this] { pull(); });
}

std::vector<uint32_t> FaultBench::writtenDevices() {
    std::set<uint32_t> keys;
    for (const IoRequestRecord& r : pc.machine().storageStack().requestLog().entries())
        if (r.wrote()) keys.insert(r.key);
    return {keys.begin(), keys.end()};
}

Regions FaultBench::regions() {
    sdk::VolumeGeometry g;
    EXPECT_TRUE(sdk::ComputeFatLayout(kSectors - kSectorsPerTrack, g));
    Regions r;
    r.bootSector = kSectorsPerTrack;
    r.fat1 = r.bootSector + 1;
    r.fat2 = r.fat1 + g.fatSectors;
    r.root = r.fat2 + g.fatSectors;
    r.data = r.root + 32;
    return r;
}

}  // namespace jobtest
