#include "sdk/transport/WaitForReady.h"

#include "os/Clock.h"
#include "sdk/core/PlatformInfo.h"
#include "sdk/core/RawDiskAccess.h"
#include "sdk/support/Log.h"
#include "sdk/transport/SCSIExec.h"
#include "sdk/transport/RunRequest.h"
#include "sdk/transport/ScsiExecutorChoice.h"
#include "sdk/transport/StandardCommands.h"

namespace sdk {

namespace {

constexpr uint32_t kPauseMs = 100;
constexpr uint32_t kPauseMsWinMe = 1000;  // ASPI on Windows Me is slow to answer

enum class Answer { Ready, NotReady, Failed };

Answer askSense(machine::Handle handle) {
    const auto request = MakeRequestSense();
    if (!RunRequest(handle, *request)) return Answer::Failed;
    // Byte 2 as a whole: a reply that carries any flag beside the sense key is asked again.
    return request->Data()[2] == 0 ? Answer::Ready : Answer::NotReady;
}

// The driver cannot tell a unit that is still busy from one that has gone, so a refusal is
// asked again until the bound.
Answer askDriver(machine::Handle handle) {
    SCSIExec* executor = ScsiExecutorChoice::Instance().Executor();
    return executor != nullptr && executor->DriverReadyQuery(handle) ? Answer::Ready
                                                                     : Answer::NotReady;
}

bool poll(machine::Handle handle, uint32_t platform) {
    const uint32_t pause = platform == kPlatformTypeWinMe ? kPauseMsWinMe : kPauseMs;
    const uint64_t deadline = os::tickCount64() + kReadyWaitLimitMs;
    for (;;) {
        const Answer answer =
            platform == kPlatformTypeWin98SE ? askDriver(handle) : askSense(handle);
        if (answer != Answer::NotReady) return answer == Answer::Ready;
        if (os::tickCount64() + pause > deadline) return false;
        os::sleepMs(pause);
    }
}

}  // namespace

bool WaitForReady(machine::Handle handle, uint32_t platformType) {
    const bool ready = !HasRawDiskAccess() || poll(handle, platformType);
    if (ready) {
        RIDIDO_LOG(kLogDebug, "CSDKUtils::WaitForReady - WaitForReady ok");
    } else {
        RIDIDO_LOG(kLogDebug, "CSDKUtils::WaitForReady - WaitForReady failed");
    }
    return ready;
}

}  // namespace sdk
