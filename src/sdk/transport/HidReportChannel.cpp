#include "sdk/transport/HidReportChannel.h"

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <string>

#include "machine/Machine.h"
#include "sdk/transport/HidDeviceFile.h"
#include "sdk/transport/HidReaderThread.h"
#include "sdk/transport/HidReplyQueue.h"

namespace sdk {

namespace {

// A reply is settled (a report or a failed read) within the reader's time-out; the channel
// waits a little longer so that it never gives up before the reader does.
constexpr uint32_t kTakeTimeoutMs = kHidReplyTimeoutMs + 2 * kHidReadAttemptMs;

std::mutex& traceMutex() {
    static std::mutex mutex;
    return mutex;
}

HidReportTraceSink& traceSink() {
    static HidReportTraceSink sink;
    return sink;
}

void trace(const char* prefix, const uint8_t* bytes, size_t count) {
    std::string line = prefix;
    char hex[8];
    for (size_t i = 0; i < count; ++i) {
        std::snprintf(hex, sizeof hex, "0x%.2x ", bytes[i]);
        line += hex;
    }
    line += '\n';
    std::lock_guard lock(traceMutex());
    if (traceSink()) {
        traceSink()(line);
    } else {
        std::fwrite(line.data(), 1, line.size(), stdout);
        std::fflush(stdout);
    }
}

}  // namespace

HidReportTraceSink SetHidReportTrace(HidReportTraceSink sink) {
    std::lock_guard lock(traceMutex());
    HidReportTraceSink previous = std::move(traceSink());
    traceSink() = std::move(sink);
    return previous;
}

CHidReportChannel::CHidReportChannel() : replies_(std::make_shared<HidReplyQueue>()) {
    CHidReaderThread::Instance();
}

CHidReportChannel::~CHidReportChannel() {
    replies_->NewGeneration();  // jobs still queued for this channel stop delivering
}

void CHidReportChannel::Prepare() { replies_->NewGeneration(); }

bool CHidReportChannel::WriteReport(CHidDeviceFile& device, const uint8_t* report,
                                    uint32_t expectedReports) {
    if (report == nullptr) return false;
    const machine::Handle handle = device.Handle();
    if (handle == machine::kInvalidHandle) return false;
    if (expectedReports > 0) {
        // The reads are outstanding before the key can answer.
        auto job = std::make_shared<HidReadJob>();
        job->machine = device.Machine();
        job->handle = handle;
        job->expected = expectedReports;
        job->replies = replies_;
        job->generation = replies_->Generation();
        replies_->Expect(expectedReports);
        CHidReaderThread::Instance().Queue(std::move(job));
    }
    uint32_t written = 0;
    const bool ok = device.Hid().writeReport(handle, report, kHidReportSize, &written) &&
                    written == kHidReportSize;
    if (!ok) {
        replies_->NewGeneration();  // nothing will answer a report the key never took
        return false;
    }
    trace("write: ", report, kHidReportSize);
    return true;
}

bool CHidReportChannel::ReadReport(uint8_t* buffer, uint32_t length) {
    if (buffer == nullptr) return false;
    const auto reply = replies_->Take(kTakeTimeoutMs);
    if (!reply || !*reply) return false;
    const size_t n = std::min<size_t>(length, kHidReportSize);
    std::copy_n((*reply)->begin(), n, buffer);
    trace("read: ", buffer, n);
    return true;
}

}  // namespace sdk
