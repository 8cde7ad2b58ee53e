#pragma once
// The SDK's poll thread: every 250 ms it lets the platform poll implementation take one system
// message, processes the event queue and has the registry hand newly registered listeners over.
// One per process; it starts with the first listener and stops at SDK fini.
#include <functional>
#include <memory>
#include <mutex>

#include "sdk/discovery/DevicePollImpl.h"
#include "sdk/support/WorkerThread.h"

namespace sdk {

constexpr uint32_t kPollPeriodMs = 250;

class CDevicePollThread : public CWorkerThread {
public:
    using ImplementationFactory = std::function<std::unique_ptr<CDevicePollImpl>()>;

    static CDevicePollThread& Instance();
    static CDevicePollThread* InstanceIfCreated();

    CDevicePollThread();
    // Stops a thread that still runs.
    ~CDevicePollThread() override;

    // SDK init: makes the platform's implementation (none on NT 4 and unknown systems) and puts
    // it in place of the previous one; a running thread is stopped for that and started again.
    void SetImplementation();
    // The same with another source of implementations (tests).
    void SetImplementationFactory(ImplementationFactory factory);

    // The first listener starts the thread; SDK fini stops it (and its implementation).
    void StartIfStopped();
    void StopThread();

    // The implementation in place, null when none (for tests and the platform's handlers).
    CDevicePollImpl* Implementation();

    // The platform's implementation: CDevicePollWinHID on 98, 98 SE, Me, 2000 and XP.
    static std::unique_ptr<CDevicePollImpl> CreatePlatformImplementation();

protected:
    void Step() override;
    void OnStart() override;
    void OnStop() override;

private:
    CDevicePollImpl* EnsureImplementation();

    std::mutex controlMutex_;  // start, stop and replacing the implementation
    std::mutex implMutex_;     // the pointer below
    ImplementationFactory factory_;
    std::unique_ptr<CDevicePollImpl> impl_;
};

}  // namespace sdk
