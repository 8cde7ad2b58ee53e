/*
 * Implements the report channel of one simulated HID interface, with all state guarded by mutex_.
 * write checks an output report against the declared output length and the injected faults, logs
 * it, and then hands a copy to the subclass's onOutputReport. The subclass answers through
 * sendInput, which queues an input report and wakes readers. read waits on inputArrived_ until a
 * report is queued or the device is detached. detach empties the queue and wakes every waiter, so
 * a blocked reader returns Failed.
 */
#include "machine/sim/hid/SimHidDevice.h"

#include <algorithm>

#include "os/Clock.h"

namespace machine::sim {

SimHidDevice::SimHidDevice(HidIdentity identity, HidCapabilities capabilities)
    : identity_(std::move(identity)), capabilities_(std::move(capabilities)) {}

SimHidDevice::~SimHidDevice() = default;

bool SimHidDevice::write(const uint8_t* report, uint32_t length, uint32_t* taken) {
    *taken = 0;
    std::vector<uint8_t> copy;
    {
        std::lock_guard lock(mutex_);
        // A declared output length of 0 means the interface takes no output reports, so every
        // write is refused.
        const uint32_t size = capabilities_.caps.outputReportByteLength;
        // The class driver takes exactly one report of the declared size.
        if (detached_ || faults_.refuseWrites || size == 0 || length != size || report == nullptr)
            return false;
        *taken = length > faults_.writeShortBy ? length - faults_.writeShortBy : 0;
        copy.assign(report, report + length);
        // The report is logged before the silent and short checks, so the log also holds reports
        // that never reach the device.
        outputLog_.push_back(copy);
        if (faults_.silent || *taken != length) return true;
    }
    // This runs after the lock is released. onOutputReport answers through sendInput, which locks
    // the same non-recursive mutex, so calling it under the lock would deadlock. Its result
    // becomes write's result.
    return onOutputReport(copy);
}

HidReadResult SimHidDevice::read(uint8_t* buffer, uint32_t length, uint32_t timeoutMs,
                                 uint32_t* got) {
    *got = 0;
    std::unique_lock lock(mutex_);
    // The predicate is also true once the device is detached, so unplugging releases a reader that
    // would otherwise wait forever.
    const auto ready = [&] { return detached_ || !input_.empty(); };
    if (timeoutMs == os::kInfinite) {
        inputArrived_.wait(lock, ready);
    } else if (!inputArrived_.wait_for(lock, os::realDuration(timeoutMs), ready)) {
        return HidReadResult::TimedOut;
    }
    if (detached_) return HidReadResult::Failed;
    // Worked case: readsBeforeFailure 2 and failedReads 1 let reads 1 and 2 succeed, then read 3
    // fails and leaves its report queued. Read 4 succeeds again. Only reads that found a report
    // are counted.
    if (faults_.failedReads > 0) {
        if (faults_.readsBeforeFailure == 0) {
            --faults_.failedReads;
            return HidReadResult::Failed;
        }
        --faults_.readsBeforeFailure;
    }
    std::vector<uint8_t> report = std::move(input_.front());
    input_.pop_front();
    // A report longer than the buffer is truncated, and the rest of that report is discarded
    // rather than kept for the next read.
    const auto n = static_cast<uint32_t>(std::min<size_t>(report.size(), length));
    std::copy_n(report.begin(), n, buffer);
    *got = n;
    return HidReadResult::Completed;
}

void SimHidDevice::detach() {
    {
        std::lock_guard lock(mutex_);
        detached_ = true;
        input_.clear();
    }
    inputArrived_.notify_all();
}

bool SimHidDevice::isDetached() const {
    std::lock_guard lock(mutex_);
    return detached_;
}

void SimHidDevice::setFaults(HidFaults faults) {
    std::lock_guard lock(mutex_);
    faults_ = faults;
}

HidFaults SimHidDevice::faults() const {
    std::lock_guard lock(mutex_);
    return faults_;
}

std::vector<std::vector<uint8_t>> SimHidDevice::outputLog() const {
    std::lock_guard lock(mutex_);
    return outputLog_;
}

size_t SimHidDevice::pendingInputReports() const {
    std::lock_guard lock(mutex_);
    return input_.size();
}

// The base device accepts every complete output report and never answers.
bool SimHidDevice::onOutputReport(const std::vector<uint8_t>& /*report*/) { return true; }

void SimHidDevice::sendInput(std::vector<uint8_t> report) {
    std::function<void(std::vector<uint8_t>&)> rewrite;
    {
        std::lock_guard lock(mutex_);
        // The rewrite is copied under the lock and called without it, so it may use the device's
        // locked accessors.
        rewrite = faults_.rewriteInput;
    }
    if (rewrite) rewrite(report);
    // A report the rewrite emptied is dropped before the detached and silent checks.
    if (report.empty()) return;
    {
        std::lock_guard lock(mutex_);
        if (detached_ || faults_.silent) return;
        // A one-byte report becomes empty here but is still queued.
        if (faults_.shortReports) report.pop_back();
        input_.push_back(std::move(report));
    }
    // Readers are notified after the lock is released.
    inputArrived_.notify_all();
}

}  // namespace machine::sim
