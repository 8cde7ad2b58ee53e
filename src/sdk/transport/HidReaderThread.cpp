#include "sdk/transport/HidReaderThread.h"

#include "machine/Machine.h"
#include "os/Clock.h"
#include "sdk/support/Singleton.h"
#include "sdk/transport/HidReplyQueue.h"
#include "sdk/transport/HidReportChannel.h"

namespace sdk {

namespace {

constexpr uint32_t kIdleWaitMs = 100;  // how long a step waits for a job before it loops

}  // namespace

CHidReaderThread& CHidReaderThread::Instance() { return Singleton<CHidReaderThread>::Instance(); }

CHidReaderThread::CHidReaderThread() { Start(); }

CHidReaderThread::~CHidReaderThread() {
    {
        std::lock_guard lock(mutex_);
        jobs_.clear();
    }
    wake_.notify_all();
    Stop();
}

void CHidReaderThread::Queue(std::shared_ptr<HidReadJob> job) {
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
    }
    wake_.notify_all();
}

void CHidReaderThread::Step() {
    std::shared_ptr<HidReadJob> job;
    {
        std::unique_lock lock(mutex_);
        if (!wake_.wait_for(lock, os::realDuration(kIdleWaitMs), [&] { return !jobs_.empty(); }))
            return;
        job = std::move(jobs_.front());
        jobs_.pop_front();
    }
    Collect(*job);
}

// Reads the job's reports one after the other. A report of the wrong size is not one (it is
// dropped and the same report is waited for). A read that fails gives the caller a failed read
// and the reading goes on: the report it missed is still there for the caller's next attempt,
// as many times as the caller tries. A report that does not come in time, or one read failure
// more than the caller's attempts, ends the job with one failed read.
void CHidReaderThread::Collect(HidReadJob& job) {
    machine::Hid& hid = job.machine->hid();
    for (uint32_t index = 0; index < job.expected; ++index) {
        const uint64_t deadline = os::tickCount64() + kHidReplyTimeoutMs;
        for (uint32_t failures = 0;;) {
            if (job.replies->Generation() != job.generation) return;  // the exchange is over
            HidReport report{};
            uint32_t got = 0;
            const machine::HidReadResult result =
                hid.readReport(job.handle, report.data(), kHidReportSize, kHidReadAttemptMs, &got);
            if (result == machine::HidReadResult::Completed && got == kHidReportSize) {
                if (!job.replies->Deliver(job.generation, report)) return;
                break;
            }
            const bool failed = result == machine::HidReadResult::Failed;
            if (failed && ++failures < kHidReadAttempts) {
                job.replies->Expect(1);  // the report itself is still to come
                if (!job.replies->Deliver(job.generation, std::nullopt)) return;
                continue;
            }
            if (failed || os::tickCount64() >= deadline) {
                job.replies->Deliver(job.generation, std::nullopt);
                job.replies->Cancel(job.generation, job.expected - index - 1);
                return;
            }
        }
    }
}

}  // namespace sdk
