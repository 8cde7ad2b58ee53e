#include "sdk/discovery/DevicePollThread.h"

#include <algorithm>

#include "os/Clock.h"
#include "sdk/discovery/DevicePollWinHID.h"
#include "sdk/discovery/PlatformInfo.h"
#include "sdk/discovery/ZAVADOV.h"
#include "sdk/support/Singleton.h"
#include "sdk/support/SyncLock.h"

namespace sdk {

CDevicePollThread& CDevicePollThread::Instance() { return Singleton<CDevicePollThread>::Instance(); }

CDevicePollThread* CDevicePollThread::InstanceIfCreated() {
    return Singleton<CDevicePollThread>::InstanceIfCreated();
}

CDevicePollThread::CDevicePollThread() : factory_(&CreatePlatformImplementation) {}

CDevicePollThread::~CDevicePollThread() { Stop(); }

std::unique_ptr<CDevicePollImpl> CDevicePollThread::CreatePlatformImplementation() {
    switch (PlatformInfo::Instance().PlatformType()) {
        case kPlatformTypeWin98:
        case kPlatformTypeWin98SE:
        case kPlatformTypeWinMe:
        case kPlatformTypeWin2000Sp12:
        case kPlatformTypeWin2000:
        case kPlatformTypeWinXP:
            return std::make_unique<CDevicePollWinHID>();
        default:
            return nullptr;
    }
}

void CDevicePollThread::SetImplementation() {
    std::lock_guard control(controlMutex_);
    const bool wasRunning = IsAlive();
    if (wasRunning) Stop();
    std::unique_ptr<CDevicePollImpl> previous;  // destroyed outside the lock
    {
        std::lock_guard lock(implMutex_);
        previous = std::move(impl_);
        impl_ = factory_ ? factory_() : nullptr;
    }
    if (wasRunning) Start();
}

void CDevicePollThread::SetImplementationFactory(ImplementationFactory factory) {
    {
        std::lock_guard control(controlMutex_);
        factory_ = std::move(factory);
    }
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

void CDevicePollThread::AddListener(CListenerAdapter& adapter) {
    CSyncLock lock(pendingLock_);
    pending_.push_back(&adapter);
}

void CDevicePollThread::RemoveListener(CListenerAdapter& adapter) {
    // The waiting list's lock is held over the registry's as in a hand-over, so the adapter is
    // either still waiting here or already in the registry's lists, never on its way between.
    CSyncLock lock(pendingLock_);
    std::erase(pending_, &adapter);
    if (ZAVADOV* registry = ZAVADOV::InstanceIfCreated()) registry->RemoveAdapter(adapter);
}

CDevicePollImpl* CDevicePollThread::Implementation() {
    std::lock_guard lock(implMutex_);
    return impl_.get();
}

CDevicePollImpl* CDevicePollThread::EnsureImplementation() {
    std::lock_guard lock(implMutex_);
    if (!impl_ && factory_) {
        impl_ = factory_();
        if (impl_) impl_->Start();
    }
    return impl_.get();
}

void CDevicePollThread::OnStart() {
    // The implementation's window must belong to this thread.
    std::lock_guard lock(implMutex_);
    if (!impl_ && factory_) impl_ = factory_();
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
    HandOverListeners();
    os::sleepMs(kPollPeriodMs);
}

void CDevicePollThread::OnStop() {
    if (CDevicePollImpl* impl = Implementation()) impl->Stop();
}

void CDevicePollThread::HandOverListeners() {
    CSyncLock lock(pendingLock_);
    if (pending_.empty()) return;
    ZAVADOV& registry = ZAVADOV::Instance();
    // One at a time from the list itself: a replayed callback may unregister a waiting listener
    // (or register one, which is then handed over in this pass too).
    while (!pending_.empty()) {
        CListenerAdapter* adapter = pending_.front();
        pending_.erase(pending_.begin());
        registry.HandOver(*adapter);
    }
}

}  // namespace sdk
