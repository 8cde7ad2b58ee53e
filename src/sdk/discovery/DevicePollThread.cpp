/*
 * Owns the platform implementation of the poll queue and the thread that drives it. A replaceable
 * factory makes the implementation; by default it is CDevicePollWinHID on the listed Windows
 * platforms and nothing elsewhere. controlMutex_ serialises starting, stopping and replacement,
 * and implMutex_ guards impl_. The implementation is started on the poll thread. Each Step pumps
 * messages, processes the queue, hands new listeners to ZAVADOV and sleeps kPollPeriodMs.
 */
#include "sdk/discovery/DevicePollThread.h"

#include "os/Clock.h"
#include "sdk/discovery/DevicePollWinHID.h"
#include "sdk/core/PlatformInfo.h"
#include "sdk/discovery/ZAVADOV.h"
#include "sdk/support/Singleton.h"
#include "sdk/transport/ScsiExecutorChoice.h"

namespace sdk {

CDevicePollThread& CDevicePollThread::Instance() { return Singleton<CDevicePollThread>::Instance(); }

CDevicePollThread* CDevicePollThread::InstanceIfCreated() {
    return Singleton<CDevicePollThread>::InstanceIfCreated();
}

CDevicePollThread::CDevicePollThread() : factory_(&CreatePlatformImplementation) {}

CDevicePollThread::~CDevicePollThread() { Stop(); }

std::unique_ptr<CDevicePollImpl> CDevicePollThread::CreatePlatformImplementation() {
    // Discovery's one look at the platform: the implementation hands it to what it makes.
    const uint32_t platform = ScsiExecutorChoice::Instance().PlatformType();
    switch (platform) {
        case kPlatformTypeWin98:
        case kPlatformTypeWin98SE:
        case kPlatformTypeWinMe:
        case kPlatformTypeWin2000Sp12:
        case kPlatformTypeWin2000:
        case kPlatformTypeWinXP:
            return std::make_unique<CDevicePollWinHID>(platform);
        default:
            return nullptr;
    }
}

void CDevicePollThread::SetImplementation() {
    std::lock_guard control(controlMutex_);
    const bool wasRunning = IsAlive();
    // Stopped first so that the running loop never uses an implementation that is being replaced.
    if (wasRunning) Stop();
    std::unique_ptr<CDevicePollImpl> previous;  // destroyed outside the lock
    {
        std::lock_guard lock(implMutex_);
        previous = std::move(impl_);
        // An empty factory leaves no implementation, and Step then stops the thread.
        impl_ = factory_ ? factory_() : nullptr;
    }
    if (wasRunning) Start();
}

void CDevicePollThread::SetImplementationFactory(ImplementationFactory factory) {
    {
        std::lock_guard control(controlMutex_);
        factory_ = std::move(factory);
    }
    // controlMutex_ is released before this call, since SetImplementation takes it again.
    SetImplementation();
}

void CDevicePollThread::StartIfStopped() {
    std::lock_guard control(controlMutex_);
    if (!IsAlive()) Start();
}

void CDevicePollThread::StopThread() {
    std::lock_guard control(controlMutex_);
    Stop();
}

CDevicePollImpl* CDevicePollThread::Implementation() {
    std::lock_guard lock(implMutex_);
    return impl_.get();
}

CDevicePollImpl* CDevicePollThread::EnsureImplementation() {
    std::lock_guard lock(implMutex_);
    if (!impl_ && factory_) {
        impl_ = factory_();
        // An implementation made here is started here, on the calling thread.
        if (impl_) impl_->Start();
    }
    return impl_.get();
}

void CDevicePollThread::OnStart() {
    // The implementation's window must belong to this thread.
    std::lock_guard lock(implMutex_);
    if (!impl_ && factory_) impl_ = factory_();
    // Start runs even for an implementation that already existed, so its platform part is set up
    // on this thread.
    if (impl_) impl_->Start();
}

void CDevicePollThread::Step() {
    CDevicePollImpl* impl = EnsureImplementation();
    if (impl == nullptr) {
        Stop();  // no implementation for this platform: no events, ever
        return;
    }
    impl->PumpMessages();
    impl->Process();
    // Listeners are handed over only after the queue pass, once per step.
    ZAVADOV::Instance().HandOverListeners();
    os::sleepMs(kPollPeriodMs);
}

void CDevicePollThread::OnStop() {
    if (CDevicePollImpl* impl = Implementation()) impl->Stop();
}

}  // namespace sdk
