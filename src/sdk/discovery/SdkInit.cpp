#include "sdk/discovery/SdkInit.h"

#include <mutex>

#include "os/Process.h"
#include "sdk/core/Facade.h"
#include "sdk/discovery/DevicePollThread.h"
#include "sdk/transport/HIDHandleMgr.h"
#include "sdk/discovery/ZAVADOV.h"
#include "sdk/support/Log.h"
#include "sdk/support/Singleton.h"
#include "sdk/transport/HidVendorChannel.h"
#include "sdk/transport/ScsiExecutorChoice.h"

namespace sdk {

namespace {

std::mutex& lifecycleMutex() {
    static std::mutex mutex;
    return mutex;
}

bool& started() {
    static bool value = false;
    return value;
}

// The sink outlives every logger: a logger made again after a stop, or a message logged while
// exit handlers run, never meets a destroyed sink.
CDebugOutputSink& debugOutputSink() {
    static CDebugOutputSink* sink = new CDebugOutputSink;
    return *sink;
}

void startLogging() {
    if (CLogger* logger = GetLogger()) {
        // A logger that survived an earlier start keeps its sink: the name is taken then.
        logger->RegisterSink(kLogSinkName, &debugOutputSink(), kLogAllLevels);
        logger->SetFormat(kLogLineFormat);
    }
}

void createProcessObjects() {
    // The platform, detected once, and its SCSI executor (part of the device-type factory).
    ScsiExecutorChoice::Instance();
    // Vendor commands of HID-only mode travel over the key's HID interface.
    RegisterHidCommandChannel(&CHidVendorChannel::Shared());
    // The rest of the device-type factory (validators) is stateless (DeviceValidation), as is the
    // ApiRegistry builder (ApiRegistryBuilder).
    ZAVADOV::Instance();
    // The poll thread gets its platform implementation now; it starts with the first listener.
    CDevicePollThread::Instance().SetImplementation();
    CHIDHandleMgr::Instance();
}

void stopProcessObjects() {
    // Before anything is destroyed: the per-key mutexes go, the poll thread stops (its
    // implementation closes its window and drops its queue), the cached handles close.
    if (CHIDHandleMgr* manager = CHIDHandleMgr::InstanceIfCreated()) manager->ReleaseMutexes();
    if (CDevicePollThread* thread = CDevicePollThread::InstanceIfCreated()) thread->StopThread();
    if (CHIDHandleMgr* manager = CHIDHandleMgr::InstanceIfCreated()) manager->CloseAll();
}

}  // namespace

SdkResult SdkInit() {
    std::lock_guard lock(lifecycleMutex());
    if (started()) return kResultSuccess;
    startLogging();
    RIDIDO_LOG(kLogDebug, "SDK init, library version %s, process %d", kLibraryVersion,
               static_cast<int>(os::processId()));
    createProcessObjects();
    started() = true;
    return kResultSuccess;
}

void SdkFini() {
    std::lock_guard lock(lifecycleMutex());
    if (!started()) return;
    stopProcessObjects();
    RIDIDO_LOG(kLogDebug, "SDK fini, process %d", static_cast<int>(os::processId()));
    // ZAVADOV, PlatformInfo and the rest, the logger last; each is made again on its next use.
    DestroySingletons();
    started() = false;
}

bool SdkStarted() {
    std::lock_guard lock(lifecycleMutex());
    return started();
}

}  // namespace sdk
