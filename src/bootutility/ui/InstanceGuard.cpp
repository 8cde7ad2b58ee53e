#include "bootutility/ui/InstanceGuard.h"

namespace bootutility::ui {

CInstanceGuard::~CInstanceGuard() {
    Release();
}

int CInstanceGuard::Check(const std::string& name, uint32_t message) {
    message_ = message;
    channelName_ = name + "WndClass";
    if (!mutex_) mutex_ = os::NamedMutex::open(name);
    const os::WaitResult wait = mutex_ ? mutex_->wait(kMutexWaitMs) : os::WaitResult::Failed;
    // A copy that died holding the mutex hands it over: nothing else runs, so this one starts.
    if (wait != os::WaitResult::Acquired && wait != os::WaitResult::Abandoned) {
        os::sendToInstance(channelName_, message, kSendWaitMs);
        return kAnotherCopyRuns;
    }
    owned_ = true;
    if (!channel_) {
        channel_ = os::InstanceChannel::listen(channelName_, [this](uint32_t received) {
            if (received == message_) OnInstanceMessage(received);
        });
    }
    return kFirstCopy;
}

void CInstanceGuard::Release() {
    channel_.reset();  // waits for a running handler
    if (mutex_ && owned_) mutex_->release();
    owned_ = false;
    mutex_.reset();
}

}  // namespace bootutility::ui
