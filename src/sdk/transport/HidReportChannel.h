#pragma once
// The report transport under vendor commands in HID-only mode: 63-byte output reports are
// written synchronously on the caller's thread; input reports are collected by one process-wide
// reader thread and handed to the caller through the channel's reply queue. Every report that
// passes is also traced ("write: 0x.. ", "read: 0x.. ") to standard output.
//
// A read that fails is handed on as a failed read and the reader reads on, so that the caller's
// next attempt can get the report it missed. A reply that has not arrived within
// kHidReplyTimeoutMs, or a report whose reads fail as often as a caller tries, ends the
// collection of that write's reports: a silent or vanished key costs its caller a few seconds,
// never a thread. Each channel has a reply queue of its own, so exchanges with two keys
// on two threads never see each other's reports; it holds at most the replies its writes asked
// for and kHidReadAttempts failed reads for each, so it needs no bound of its own.
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

namespace sdk {

class CHidDeviceFile;
class HidReplyQueue;

constexpr uint32_t kHidReportSize = 63;        // report identifier and 62 bytes of payload
constexpr uint32_t kHidReadAttemptMs = 500;    // one read before it is issued again
constexpr uint32_t kHidReplyTimeoutMs = 3000;  // a reply later than this is a failed read
constexpr uint32_t kHidReadAttempts = 6;       // a caller's reads for one report at most

// Where the trace of reports goes (standard output unless replaced; an empty sink restores it).
using HidReportTraceSink = std::function<void(std::string_view text)>;
HidReportTraceSink SetHidReportTrace(HidReportTraceSink sink);

class CHidReportChannel {
public:
    // The first channel of the process starts the reader thread and waits until it runs.
    CHidReportChannel();
    virtual ~CHidReportChannel();
    CHidReportChannel(const CHidReportChannel&) = delete;
    CHidReportChannel& operator=(const CHidReportChannel&) = delete;

    // Called before each command: forgets replies and reads left from an earlier exchange.
    virtual void Prepare();
    // Queues the collection of expectedReports input reports, then writes the 63-byte report.
    // True when the interface took all 63 bytes.
    virtual bool WriteReport(CHidDeviceFile& device, const uint8_t* report,
                             uint32_t expectedReports);
    // The next reply: copies min(length, 63) bytes and answers true; false for a failed read,
    // or when no reply is due or none came in time.
    virtual bool ReadReport(uint8_t* buffer, uint32_t length);

private:
    std::shared_ptr<HidReplyQueue> replies_;
};

}  // namespace sdk
