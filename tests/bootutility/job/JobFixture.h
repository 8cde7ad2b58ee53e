#pragma once
// The format job on a simulated PC (common/KeyPc.h): one key at E: on a sparse image file (so
// that fsck.fat, mtools and QEMU read what the job left), its record as discovery fills it, the
// SDK started, and a target that records every message the job posts, with the os clock's tick and
// whatever the test asks to note at that moment.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "bootutility/job/BootFormatJob.h"
#include "bootutility/job/FormatReport.h"
#include "machine/sim/SimMachine.h"
#include "machine/sim/key/SimKey.h"
#include "machine/sim/storage/SimStorageStack.h"
#include "os/DebugOutput.h"
#include "sdk/core/DeviceRecord.h"
#include "common/HeldTime.h"
#include "common/KeyPc.h"
#include "common/ScratchFolder.h"

namespace jobtest {

using bootutility::job::CBootFormatJob;
using machine::sim::Family;
using machine::sim::KeySettings;
using machine::sim::MachineDescription;
using machine::sim::SimKey;
using machine::sim::SimMachine;
using machine::sim::SimStorageStack;

// How long the test keys stay not ready after FormatDone: a key that comes back promptly, which
// the job waits for before the label and the system files.
constexpr uint32_t kKeyBackAfterFormatMs = 1200;

// A key of that many sectors, back kKeyBackAfterFormatMs after a format.
KeySettings keySettings(uint32_t sectors);

// What the job reported, as the recording target keeps it.
enum Report : uint32_t {
    kReportProgress = 1,  // value: the bar's position
    kReportDone = 2,
    kReportError = 3,  // value: the FormatErrorCode
};

struct Posted {
    uint32_t message;
    uint32_t wParam;
    uint64_t tick;
    size_t noted;  // what the target's note said when the message arrived
    bool operator==(const Posted& o) const { return message == o.message && wParam == o.wParam; }
};
void PrintTo(const Posted& p, std::ostream* os);

class RecordingTarget : public bootutility::job::CFormatReportSink {
public:
    void FormatProgress(uint16_t percent) override { record(kReportProgress, percent); }
    void FormatDone() override { record(kReportDone, 0); }
    void FormatError(bootutility::job::FormatErrorCode code) override {
        record(kReportError, code);
    }

    std::vector<Posted> messages() const;
    // The messages without their ticks and notes: (message, wParam) pairs.
    std::vector<std::pair<uint32_t, uint32_t>> pairs() const;
    // The final reports (done and error) in order.
    std::vector<Posted> finals() const;
    // Forgets the messages so far (between runs).
    void clear();
    // Called at each post, on the poster's thread; may throw to test the poster.
    std::function<size_t(uint32_t message)> note;

private:
    void record(uint32_t message, uint32_t wParam);
    mutable std::mutex mutex_;
    std::vector<Posted> messages_;
};

using ScratchFolder = zdtest::ScratchFolder;

class JobTest : public ::testing::Test, protected zdtest::KeyPc {
protected:
    JobTest() { time.drive(1); }
    void TearDown() override;

    // Installs the PC, puts a key with settings (on an image file of its size) at E:, starts
    // the SDK and fills the key's record.
    void start(MachineDescription description, KeySettings settings = {});
    // One run of the job on the key, to its end.
    std::vector<Posted> run(bool bootable, const std::string& label = "STARTUPKEY");

    // Sector-writing commands the key received.
    size_t writes() const;
    // Volume locks asked for (each Format call on Windows 2000 and XP asks one).
    size_t lockRequests() const;
    std::vector<uint64_t> lockTicks() const;

    // Time moves only when a thread sleeps, straight to its deadline: the job's pauses and the
    // key's not-ready period meet in the same order on a loaded machine as on an idle one.
    zdtest::HeldTime time;
    ScratchFolder folder;
    std::shared_ptr<SimKey> key;
    sdk::DeviceRecord record;
    RecordingTarget target;
    std::unique_ptr<CBootFormatJob> job;
};

}  // namespace jobtest
