#include "bootutility/job/FormatJob.h"

#include <algorithm>
#include <exception>
#include <system_error>

#include "bootutility/job/DriveOccupant.h"
#include "bootutility/job/KeyDrive.h"
#include "bootutility/job/LabelRules.h"
#include "machine/Machine.h"
#include "os/Clock.h"
#include "sdk/core/Facade.h"
#include "sdk/transport/DeviceQueries.h"
#include "sdk/format/AdvancedApiHolder.h"
#include "sdk/format/DepositApiHolder.h"
#include "sdk/format/FormatRequest.h"
#include "sdk/support/SyncLock.h"
#include "toollib/UTDebug.h"

namespace bootutility::job {

namespace {

constexpr const char* kSource = "FormatJob";

void TraceException(int line, std::exception_ptr caught) {
    try {
        std::rethrow_exception(caught);
    } catch (const std::exception&) {
        toollib::UTDebugLine(kSource, line, "CException");
    } catch (...) {
        toollib::UTDebugLine(kSource, line, "Exception ...");
    }
}

}  // namespace

CFormatJob::CFormatJob() = default;

CFormatJob::~CFormatJob() {
    Wait();
    // Only a job deleted by its own worker (from a callback) still has it: let it end alone.
    if (worker_.joinable()) worker_.detach();
}

bool CFormatJob::Start() {
    if (running_.load()) return false;
    if (worker_.joinable()) worker_.join();  // the previous run has ended
    running_ = true;
    try {
        worker_ = std::thread(&CFormatJob::WorkerThread, this);
    } catch (const std::system_error&) {
        running_ = false;
        toollib::UTDebugError(kSource, __LINE__, "no worker thread");
        return false;
    }
    return true;
}

void CFormatJob::Wait() {
    if (worker_.joinable() && worker_.get_id() != std::this_thread::get_id()) worker_.join();
}

void CFormatJob::SetKey(const sdk::DeviceHandle& key) {
    key_ = key;
    confirmed_ = IdentityOf(key);
}

void CFormatJob::WorkerThread(CFormatJob* job) {
    if (job != nullptr) job->Run();
}

void CFormatJob::Run() {
    // The machine stays whole for the run, whatever the rest of the program does meanwhile.
    const auto machine = machine::currentShared();
    BeginRun();
    try {
        RunSteps();
    } catch (...) {
        TraceException(__LINE__, std::current_exception());
    }
    // The run is over: whoever hears the outcome may start the next one at once.
    running_ = false;
    try {
        ReportOutcome();
    } catch (...) {
        TraceException(__LINE__, std::current_exception());  // the target itself failed
    }
}

void CFormatJob::BeginRun() {
    sdk::CSyncLock lock(lock_);
    outcome_ = Outcome::None;
    failure_ = kFormatErrorGeneral;
    progress_ = 0;
    progressBase_ = 0;
}

void CFormatJob::ReportOutcome() {
    Outcome outcome;
    FormatErrorCode failure;
    {
        sdk::CSyncLock lock(lock_);
        outcome = outcome_;
        failure = failure_;
    }
    if (sink_ == nullptr) return;
    if (outcome == Outcome::Done) {
        sink_->FormatDone();
    } else {
        // A run that ended without a word (an exception) failed.
        sink_->FormatError(outcome == Outcome::Failed ? failure : kFormatErrorGeneral);
    }
}

void CFormatJob::RunSteps() {
    // The key is the confirmed one now: how it answers is what the drive must answer later.
    firstAnswer_ =
        IsConfirmedKey(key_, confirmed_) ? AnswerAt(key_, confirmed_.root) : DriveAnswer{};
    if (!CheckPreconditions()) return;
    machine::TopLevelWindows& windows = machine::current().topLevelWindows();
    const machine::WindowHandle companion = windows.findWindow("", kCompanionWindowTitle);
    if (companion == 0) {
        RunChosenFormat();
        return;
    }
    windows.postMessage(companion, machine::kWmCommand, kCompanionPauseCommand, 0);
    // Once paused, the companion is resumed however the run goes on.
    std::exception_ptr failure;
    try {
        ReportProgress(kCompanionProgress / 2);
        os::sleepMs(kCompanionPauseMs);
        ReportProgress(kCompanionProgress);
        progressBase_ = kCompanionProgress;
        RunChosenFormat();
    } catch (...) {
        failure = std::current_exception();
    }
    os::sleepMs(kCompanionResumeMs);
    windows.postMessage(companion, machine::kWmCommand, kCompanionResumeCommand, 0);
    if (failure) std::rethrow_exception(failure);
}

void CFormatJob::RunChosenFormat() {
    if (bootable_ != 0) {
        RunBootableFormat();
    } else {
        RunPlainFormat();
    }
}

bool CFormatJob::Refuse(FormatErrorCode code) {
    Fail(code);
    return false;
}

bool CFormatJob::CheckPreconditions() {
    // Gone, or no longer the key the user confirmed: as good as not attached.
    if (!KeyStillConfirmed()) return Refuse(kFormatErrorGeneral);
    sdk::DepositApiHolder deposit(key_);
    if (bootable_ != 0) {
        uint8_t privateZoneOpen = 0;
        deposit.QueryDepositFlag(privateZoneOpen);
        if (privateZoneOpen != 0) return Refuse(kFormatErrorPrivateZoneOpen);
    }
    bool writeProtected = false;
    if (sdk::GetFeatureFlag(key_, &writeProtected) != sdk::kResultNotSupported && writeProtected)
        return Refuse(kFormatErrorWriteProtected);
    machine::Machine& pc = machine::current();
    const std::string program =
        ProgramRoot(pc.commandLine(), pc.storage().getCurrentDirectory());
    if (RunsFromKey(program, KeyRoots(key_)))
        return Refuse(kFormatErrorRunningFromKey);
    uint32_t flags = 0;
    // A configuration that cannot be read is not taken for one that allows a format.
    if (sdk::GetDeviceFlags(key_, &flags) != sdk::kResultSuccess)
        return Refuse(kFormatErrorGeneral);
    if ((flags & 3u) != 0) return Refuse(kFormatErrorNotSupported);
    return true;
}

bool CFormatJob::RunPlainFormat() {
    sdk::AdvancedApiHolder advanced(key_);
    sdk::FormatRequest request;
    request.SetActivePartition(0);
    const std::string label = LabelBytes(label_);
    request.SetLabel(label);
    // No label, no entry: one of eleven blanks is no label a disk checker accepts.
    if (label.empty()) request.SetWriteLabelEntry(0);
    // A refused or failed format leaves the key as it is: no label either.
    if (FormatWithRetries(advanced, request) != sdk::kResultSuccess) return false;
    if (!KeyReadyAgain()) {
        Fail(kFormatErrorGeneral);
        return false;
    }
    // The engine wrote the label entry; a key that answers again may still refuse the label
    // here, which is no failure. Another device at the drive is: the key went.
    const bool labelled = SetKeyLabel();
    if (!labelled && OtherDeviceAtDrive()) Fail(kFormatErrorGeneral);
    return labelled;
}

sdk::SdkResult CFormatJob::FormatWithRetries(sdk::AdvancedApiHolder& advanced,
                                             sdk::FormatRequest& request) {
    sdk::SdkResult result = sdk::kResultSuccess;
    try {
        if (adjuster_) adjuster_(request);
        for (int tries = 0;; ++tries) {
            // The key may have been pulled, or another put in its place, since the last look.
            if (!KeyStillConfirmed()) {
                Fail(kFormatErrorGeneral);
                return sdk::kResultNoDevice;
            }
            result = advanced.Format(&request, this, 1);
            if (result == sdk::kResultSuccess) return result;
            if (tries >= kLastRetry) break;
            os::sleepMs(kRetryPauseMs);
        }
        Fail(result == sdk::kResultVolumeLockFailed ? kFormatErrorVolumeInUse
                                                    : kFormatErrorGeneral);
    } catch (...) {
        TraceException(__LINE__, std::current_exception());
    }
    return result;
}

std::string CFormatJob::KeyRoot() const { return FirstRoot(KeyRoots(key_)); }

bool CFormatJob::KeyReadyAgain() const {
    return !OtherDeviceAtDrive() && sdk::WaitUntilReady(key_) == sdk::kResultSuccess;
}

bool CFormatJob::SetKeyLabel() const {
    const std::string root = KeyRoot();
    return !root.empty() && !OtherDeviceAtDrive() &&
           machine::current().storage().setVolumeLabel(root, VolumeLabel(label_));
}

bool CFormatJob::KeyStillConfirmed() const {
    return IsConfirmedKey(key_, confirmed_) && !OtherDeviceAtDrive();
}

bool CFormatJob::OtherDeviceAtDrive() const {
    return AnotherDeviceAnswers(firstAnswer_, AnswerAt(key_, confirmed_.root));
}

bool CFormatJob::LabelSetOrKeyStays(bool labelSet) const {
    if (labelSet) return true;
    machine::VolumeInformation information;
    const std::string root = KeyRoot();
    return !root.empty() && !OtherDeviceAtDrive() &&
           machine::current().storage().getVolumeInformation(root, information);
}

void CFormatJob::ReportProgress(uint16_t percent) {
    if (sink_ != nullptr) sink_->FormatProgress(percent);
}

void CFormatJob::Succeed() {
    sdk::CSyncLock lock(lock_);
    outcome_ = Outcome::Done;
}

void CFormatJob::Fail(FormatErrorCode code) {
    sdk::CSyncLock lock(lock_);
    outcome_ = Outcome::Failed;
    failure_ = code;
}

void CFormatJob::OnProgress(int32_t percent) {
    // The engine reports increments; the window shows a position, so it gets their sum, in the
    // part of the bar that the companion's pause left.
    progress_ = std::clamp<int64_t>(progress_ + percent, 0, 100);
    const int64_t position = progressBase_ + progress_ * (100 - progressBase_) / 100;
    ReportProgress(static_cast<uint16_t>(position));
}

void CFormatJob::OnSuccess() { Succeed(); }

void CFormatJob::OnError(uint32_t, const char*) { Fail(kFormatErrorGeneral); }

void CFormatJob::OnStatusDetail(uint32_t, uint32_t) { Fail(kFormatErrorGeneral); }

}  // namespace bootutility::job
