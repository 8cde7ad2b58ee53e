#include "bootutility/job/FormatJob.h"

#include <algorithm>
#include <exception>
#include <system_error>

#include "bootutility/job/KeyDrive.h"
#include "bootutility/job/LabelRules.h"
#include "machine/Machine.h"
#include "os/Clock.h"
#include "sdk/core/Facade.h"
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
        if (target_ != nullptr) target_->PostFormatMessage(UM_FORMAT_ERROR, kFormatErrorGeneral);
        return false;
    }
    return true;
}

void CFormatJob::Wait() {
    if (worker_.joinable() && worker_.get_id() != std::this_thread::get_id()) worker_.join();
}

void CFormatJob::WorkerThread(CFormatJob* job) {
    if (job == nullptr) return;
    job->Run();
    job->running_ = false;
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
    if (runReported_.load()) return;
    try {
        Post(UM_FORMAT_ERROR, kFormatErrorGeneral);
    } catch (...) {
        TraceException(__LINE__, std::current_exception());  // the target itself failed
    }
}

void CFormatJob::BeginRun() {
    sdk::CSyncLock lock(lock_);
    errorReported_ = 0;
    runReported_ = false;
    progress_ = 0;
    progressBase_ = 0;
}

void CFormatJob::RunSteps() {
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
        Post(UM_FORMAT_PROGRESS, kCompanionProgress / 2);
        os::sleepMs(kCompanionPauseMs);
        Post(UM_FORMAT_PROGRESS, kCompanionProgress);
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
    Post(UM_FORMAT_ERROR, code);
    return false;
}

bool CFormatJob::CheckPreconditions() {
    if (sdk::GetDeviceStatus(key_) != sdk::kResultSuccess) return Refuse(kFormatErrorGeneral);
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
    if (sdk::GetDeviceStatus(key_) != sdk::kResultSuccess) {
        Post(UM_FORMAT_ERROR, kFormatErrorGeneral);
    } else {
        sdk::AdvancedApiHolder advanced(key_);
        sdk::FormatRequest request;
        request.SetActivePartition(0);
        const std::string label = LabelBytes(label_);
        request.SetLabel(label);
        // No label, no entry: one of eleven blanks is no label a disk checker accepts.
        if (label.empty()) request.SetWriteLabelEntry(0);
        FormatWithRetries(advanced, request);
    }
    // Also after a failure: the system's label is the plain format's own.
    return SetKeyLabel();
}

sdk::SdkResult CFormatJob::FormatWithRetries(sdk::AdvancedApiHolder& advanced,
                                             sdk::FormatRequest& request) {
    sdk::SdkResult result = sdk::kResultSuccess;
    try {
        if (adjuster_) adjuster_(request);
        for (int tries = 0;;) {
            result = advanced.Format(&request, this, 1);
            if (result == sdk::kResultSuccess || tries >= kLastRetry) break;
            os::sleepMs(kRetryPauseMs);
            if (++tries == kReportAfterTries) {
                ReportErrorOnce(result == sdk::kResultVolumeLockFailed ? kFormatErrorVolumeInUse
                                                                       : kFormatErrorGeneral);
            }
        }
    } catch (...) {
        TraceException(__LINE__, std::current_exception());
    }
    return result;
}

std::string CFormatJob::KeyRoot() const { return FirstRoot(KeyRoots(key_)); }

bool CFormatJob::SetKeyLabel() const {
    const std::string root = KeyRoot();
    return !root.empty() && machine::current().storage().setVolumeLabel(root, label_);
}

void CFormatJob::Post(uint32_t message, uint32_t wParam) {
    if (message == UM_FORMAT_DONE || message == UM_FORMAT_ERROR) runReported_ = true;
    if (target_ != nullptr) target_->PostFormatMessage(message, wParam);
}

void CFormatJob::ReportErrorOnce(uint32_t code) {
    sdk::CSyncLock lock(lock_);
    if (errorReported_ != 0) return;
    errorReported_ = 1;
    Post(UM_FORMAT_ERROR, code);
}

void CFormatJob::OnProgress(int32_t percent) {
    // The engine reports increments; the window shows a position, so it gets their sum, in the
    // part of the bar that the companion's pause left.
    progress_ = std::clamp<int64_t>(progress_ + percent, 0, 100);
    const int64_t position = progressBase_ + progress_ * (100 - progressBase_) / 100;
    Post(UM_FORMAT_PROGRESS, static_cast<uint32_t>(position) & 0xFFFFu);
}

void CFormatJob::OnSuccess() { Post(UM_FORMAT_DONE); }

void CFormatJob::OnError(uint32_t, const char*) { ReportErrorOnce(kFormatErrorGeneral); }

void CFormatJob::OnStatusDetail(uint32_t, uint32_t) { Post(UM_FORMAT_ERROR, kFormatErrorGeneral); }

}  // namespace bootutility::job
