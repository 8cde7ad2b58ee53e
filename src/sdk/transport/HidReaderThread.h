#pragma once
// The process-wide thread that collects input reports for the HID report channels: it takes one
// read job at a time and reads its reports, each with 500 ms attempts, until the report comes or
// the reply time-out passes. Made with the first channel; stopped when the SDK's process-wide
// objects are released.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>

#include "machine/Handle.h"
#include "sdk/support/WorkerThread.h"

namespace machine {
class Machine;
}

namespace sdk {

struct HidReadJob;

class CHidReaderThread : public CWorkerThread {
public:
    static CHidReaderThread& Instance();

    CHidReaderThread();
    ~CHidReaderThread() override;

    void Queue(std::shared_ptr<HidReadJob> job);

protected:
    void Step() override;
    void OnStart() override {}
    void OnStop() override {}

private:
    void Collect(HidReadJob& job);

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::shared_ptr<HidReadJob>> jobs_;
};

}  // namespace sdk
