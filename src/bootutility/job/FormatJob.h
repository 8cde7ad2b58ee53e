#pragma once
// One format of the current key, run on a worker thread of its own: the preconditions that keep
// a protected, busy or foreign key safe, a companion program paused around the format, the
// engine called with a bounded retry, and every outcome reported to the job's sink. The job is
// the engine's FormatSink. The window creates one job and reuses it for every Start.
//
// Every run has exactly one outcome, reported once as done or as an error (FormatReport.h) when
// the run has ended, even when it ends by an exception: what the engine and the retries say on
// the way only decides that outcome. So a run that has told the user it failed writes nothing
// more, and a "press Start again" is true when it is shown.
//
// The job writes only to the key it was given at SetKey, as it was then (its serial and drive,
// KeyIdentity): before each call to the engine it makes sure the key under that drive is still
// that key, and ends the run untouched otherwise.
//
// Lifetime: the job owns its worker thread. Destroying the job waits for a run in progress to
// end, so closing the window during a format never frees the job under the running thread, and
// the format is never cut off half written.
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>

#include "bootutility/job/DriveOccupant.h"
#include "bootutility/job/KeyIdentity.h"
#include "bootutility/job/FormatReport.h"
#include "sdk/core/DeviceHandle.h"
#include "sdk/core/ResultCodes.h"
#include "sdk/format/FormatSink.h"
#include "sdk/support/SyncCriticalSection.h"

namespace sdk {
class AdvancedApiHolder;
class FormatRequest;
}  // namespace sdk

namespace bootutility::job {

// The companion program's window, and the commands that pause and resume it.
inline constexpr const char* kCompanionWindowTitle = "Bundlor Dialog";
constexpr uintptr_t kCompanionPauseCommand = 61186;   // 0xEF02
constexpr uintptr_t kCompanionResumeCommand = 61187;  // 0xEF03

class CFormatJob : public sdk::FormatSink {
public:
    // Calls to the engine, and the waits around them.
    static constexpr int kLastRetry = 5;  // six calls at most
    static constexpr uint32_t kRetryPauseMs = 1000;
    static constexpr uint32_t kCompanionPauseMs = 5000;
    static constexpr uint32_t kCompanionResumeMs = 2000;
    static constexpr uint32_t kCompanionProgress = 20;  // the bar's position after the pause

    CFormatJob();
    ~CFormatJob() override;
    CFormatJob(const CFormatJob&) = delete;
    CFormatJob& operator=(const CFormatJob&) = delete;

    // Set-up, by the window before each run (never while one is in progress). The label is
    // UTF-8 as typed; the key is the one the user confirmed, taken with its identity as it is
    // now.
    void SetLabel(std::string label) { label_ = std::move(label); }
    void SetKey(const sdk::DeviceHandle& key);
    void SetReportSink(CFormatReportSink* sink) { sink_ = sink; }
    void SetBootable(uint32_t bootable) { bootable_ = bootable; }

    // Changes the request the job built, just before the engine gets it: the headless
    // formatter's engine-level options. None by default.
    using RequestAdjuster = std::function<void(sdk::FormatRequest&)>;
    void SetRequestAdjuster(RequestAdjuster adjuster) { adjuster_ = std::move(adjuster); }

    const std::string& Label() const { return label_; }
    const sdk::DeviceHandle& Key() const { return key_; }
    uint32_t Bootable() const { return bootable_; }

    // Starts Run on a new worker thread. False when a run is still in progress (the window
    // keeps Start disabled until the run has reported, and a run reports last of all, so that
    // does not happen from it).
    bool Start();
    // Waits until the worker thread of the last Start has ended.
    void Wait();
    bool IsRunning() const { return running_.load(); }

    // The worker thread's body: preconditions, the companion's pause, the format, its resume,
    // and the run's one final report.
    void Run();

    // FormatSink.
    void OnProgress(int32_t percent) override;
    void OnSuccess() override;
    void OnError(uint32_t code, const char* text) override;
    void OnStatus(int32_t) override {}
    void OnStatusDetail(uint32_t, uint32_t) override;

protected:
    virtual void RunBootableFormat() = 0;
    // The result of setting the label through the system; false also when the format failed,
    // for then no label is set.
    virtual bool RunPlainFormat();
    // True when the key may be formatted; otherwise the refusal is the run's outcome. Device
    // flags that cannot be read refuse the format (code 0), as flags that forbid it do (code 5).
    virtual bool CheckPreconditions();

    // Reports to the sink; only progress goes out during a run.
    void ReportProgress(uint16_t percent);
    // The run's outcome so far; the last word counts (a failed call that a later call mends is
    // no failure), and it is reported when the run ends.
    void Succeed();
    void Fail(FormatErrorCode code);
    // Calls Format up to six times, 1000 ms apart, each time only if the key is still the
    // confirmed one. A run whose calls all failed fails with code 3 when the engine could not
    // lock the volume at the last call (7), else code 0. An exception ends the loop. The last
    // result.
    sdk::SdkResult FormatWithRetries(sdk::AdvancedApiHolder& advanced,
                                     sdk::FormatRequest& request);
    // Whether the key the job was given is attached, usable and still the confirmed key, and no
    // other device answers at its drive.
    bool KeyStillConfirmed() const;
    // Whether another device than the confirmed key answers at the key's drive.
    bool OtherDeviceAtDrive() const;
    // The key's first root ("E:\"), empty when the key has no drive.
    std::string KeyRoot() const;
    // Whether the key answers sector requests again after the engine's FormatDone (it rebuilds
    // its tables meanwhile), within the SDK's readiness bound. False, without asking, when
    // another device answers at the drive. A key that never comes back was not formatted well:
    // its volume cannot be labelled or written.
    bool KeyReadyAgain() const;
    // SetVolumeLabel of the key's root to the job's label, as the format writes it; never on
    // another device at the drive.
    bool SetKeyLabel() const;
    // Whether the run may still end well after its label: the label was set, or the key
    // refused it while still there. False when the key went, or another device took its drive,
    // before the label was set: then the user must not hear that the key was formatted.
    bool LabelSetOrKeyStays(bool labelSet) const;

    // Waits for the worker; every concrete job calls it first thing in its destructor, so the
    // thread never runs on a half-destroyed job.
    void WaitBeforeDestruction() { Wait(); }

private:
    static void WorkerThread(CFormatJob* job);
    void BeginRun();
    void RunSteps();
    void RunChosenFormat();
    bool Refuse(FormatErrorCode code);
    // The outcome as its one message, posted when the run has ended.
    void ReportOutcome();

    enum class Outcome { None, Done, Failed };

    std::string label_;
    sdk::DeviceHandle key_;
    KeyIdentity confirmed_;
    DriveAnswer firstAnswer_;  // how the device at the key's drive answered as the run began
    CFormatReportSink* sink_ = nullptr;
    RequestAdjuster adjuster_;
    uint32_t bootable_ = 1;
    // Under lock_: set by the worker, the engine's callbacks among them.
    sdk::CSyncCriticalSection lock_;
    Outcome outcome_ = Outcome::None;
    FormatErrorCode failure_ = kFormatErrorGeneral;
    // The engine's increments so far in this run, and where they start on the bar (worker only).
    int64_t progress_ = 0;
    int64_t progressBase_ = 0;
    std::thread worker_;
    std::atomic<bool> running_{false};
};

}  // namespace bootutility::job
