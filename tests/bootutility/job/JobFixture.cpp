/*
 * Supports the format-job tests on a simulated PC. RecordingTarget stores every report the job
 * posts, with the clock tick and the test's note, behind a mutex shared by the job's thread and
 * the test. JobTest::start must come before run. start builds the key on an image file, starts the
 * PC with it, fills the device record the job is handed, and creates the job. run sets the job up,
 * starts it and waits for its end; writes and lockTicks then read the key's command log and the
 * storage stack's request log.
 */
#include "JobFixture.h"

#include <algorithm>

#include "machine/Storage.h"
#include "machine/sim/key/KeyIdentity.h"
#include "machine/sim/key/ScsiTypes.h"
#include "os/Clock.h"
#include "os/Process.h"
#include "sdk/transport/CSCSIExecWinMe.h"
#include "sdk/transport/ScsiExecutorChoice.h"

namespace jobtest {

KeySettings keySettings(uint32_t sectors) {
    KeySettings settings;
    settings.sectorCount = sectors;
    settings.notReadyMsAfterFormatDone = kKeyBackAfterFormatMs;
    return settings;
}

void PrintTo(const Posted& p, std::ostream* os) {
    switch (p.message) {
        case kReportProgress: *os << "PROGRESS " << p.wParam; break;
        case kReportDone: *os << "DONE"; break;
        case kReportError: *os << "ERROR " << p.wParam; break;
        default: *os << "message " << p.message << " " << p.wParam; break;
    }
}

void RecordingTarget::record(uint32_t message, uint32_t wParam) {
    // The note runs before the lock is taken, so a throwing note leaves no entry and reaches the
    // poster, and a note may call messages() without deadlocking.
    const size_t noted = note ? note(message) : 0;
    std::lock_guard lock(mutex_);
    messages_.push_back({message, wParam, os::tickCount64(), noted});
}

// Returns a copy, so callers can iterate while the job's thread may still post.
std::vector<Posted> RecordingTarget::messages() const {
    std::lock_guard lock(mutex_);
    return messages_;
}

void RecordingTarget::clear() {
    std::lock_guard lock(mutex_);
    messages_.clear();
}

std::vector<std::pair<uint32_t, uint32_t>> RecordingTarget::pairs() const {
    std::vector<std::pair<uint32_t, uint32_t>> out;
    for (const Posted& p : messages()) out.emplace_back(p.message, p.wParam);
    return out;
}

std::vector<Posted> RecordingTarget::finals() const {
    std::vector<Posted> out;
    for (const Posted& p : messages())
        if (p.message == kReportDone || p.message == kReportError) out.push_back(p);
    return out;
}

void JobTest::TearDown() {
    job.reset();
    stopPc();
}

void JobTest::start(MachineDescription description, KeySettings settings) {
    key = makeKey(settings, /*factory=*/false, folder / "key.img");
    ASSERT_TRUE(key);
    ASSERT_TRUE(startWithKey(std::move(description), key, record));
    // The job's key is known by its identity, as the acceptance checks read it.
    record.SetSerial(settings.serial);
    record.SetManufacturer(machine::sim::usbManufacturerOf(settings));
    record.SetProduct(machine::sim::usbProductOf(settings));
    if (pc->description().family == Family::WinMe) {
        ASSERT_TRUE(sdk::ScsiExecutorChoice::Instance().Executor()->Prepare());
    }
    record.BuildApiRegistry();
    job = std::make_unique<CBootFormatJob>();
}

std::vector<Posted> JobTest::run(bool bootable, const std::string& label) {
    job->SetLabel(label);
    job->SetKey(sdk::DeviceHandle(&record));
    job->SetReportSink(&target);
    job->SetBootable(bootable ? 1 : 0);
    // Wait blocks until the job ends. The target is not cleared here, so a second run also returns
    // the first run's messages unless clear() is called in between.
    EXPECT_TRUE(job->Start());
    job->Wait();
    return target.messages();
}

size_t JobTest::writes() const {
    const auto log = key->commandLog();
    return size_t(std::count_if(log.begin(), log.end(), [](const auto& c) {
        return c.opcode() == machine::sim::scsi::kWrite10;
    }));
}

std::vector<uint64_t> JobTest::lockTicks() const {
    std::vector<uint64_t> ticks;
    for (const auto& r : pc->storageStack().requestLog().entries())
        if (r.code == machine::kFsctlLockVolume) ticks.push_back(r.tick);
    return ticks;
}

size_t JobTest::lockRequests() const { return lockTicks().size(); }

}  // namespace jobtest
