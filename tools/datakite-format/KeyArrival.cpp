#include "KeyArrival.h"

#include <string>

#include "bootutility/job/KeyAcceptance.h"
#include "os/Clock.h"
#include "sdk/core/Facade.h"
#include "sdk/core/SdkInit.h"
#include "sdk/discovery/DevicePollThread.h"
#include "toollib/UIDocument.h"

namespace dkformat {

namespace {

constexpr uint32_t kPollMs = 10;
constexpr uint64_t kSettleMs = 1000;

}  // namespace

KeyArrival::KeyArrival() {
    // The window's accepted vendor and product come from the UI description.
    std::string vendor;
    std::string product;
    toollib::GetUIDocument();
    if (toollib::LoadUIDocument(toollib::kUIDocumentResourceId)) {
        const auto general = toollib::GetElementByName("General");
        general.GetString("AllowedVen", vendor);
        general.GetString("AllowedProd", product);
    }
    bootutility::job::CKeyAcceptance::Instance().SetAcceptedTexts(vendor, product);
    sdk::SdkInit();
    sdk::RegisterDeviceListener(this);
    watching_ = sdk::CDevicePollThread::Instance().Implementation() != nullptr;
}

KeyArrival::~KeyArrival() {
    sdk::UnregisterDeviceListener(this);
    sdk::SdkFini();
    toollib::ReleaseUIDocument();
}

// On the SDK's thread, as the window's callback: the acceptance checks decide.
void KeyArrival::DeviceConnected(sdk::DeviceHandle device) {
    const auto& acceptance = bootutility::job::CKeyAcceptance::Instance();
    const bool accepted = acceptance.IsSupportedDevice(device) && acceptance.IsValidKey(device);
    {
        std::lock_guard lock(mutex_);
        lastNews_ = os::tickCount64();
        ++seen_;
        if (arrival_ != Arrival::None) return;
        arrival_ = accepted ? Arrival::Accepted : Arrival::Refused;
        if (accepted) handle_ = device;
    }
    arrived_.notify_all();
}

void KeyArrival::DeviceChanged(sdk::DeviceHandle) {
    {
        std::lock_guard lock(mutex_);
        lastNews_ = os::tickCount64();
    }
    arrived_.notify_all();
}

bool KeyArrival::Settled() const {
    char roots[8] = {};
    uint32_t length = sizeof roots;
    return sdk::GetDriveLetters(handle_, roots, &length) == sdk::kResultSuccess &&
           os::tickCount64() - lastNews_ >= kSettleMs;
}

KeyArrival::Arrival KeyArrival::WaitForKey(uint32_t timeoutMs) {
    std::unique_lock lock(mutex_);
    if (!watching_) return arrival_;
    const uint64_t deadline = os::tickCount64() + timeoutMs;
    arrived_.wait_for(lock, os::realDuration(timeoutMs),
                      [this] { return arrival_ != Arrival::None; });
    while (arrival_ == Arrival::Accepted && !Settled() && os::tickCount64() < deadline)
        arrived_.wait_for(lock, os::realDuration(kPollMs * 10));
    return arrival_ == Arrival::Accepted && !Settled() ? Arrival::None : arrival_;
}

sdk::DeviceHandle KeyArrival::Handle() const {
    std::lock_guard lock(mutex_);
    return handle_;
}

int KeyArrival::KeysSeen() const {
    std::lock_guard lock(mutex_);
    return seen_;
}

}  // namespace dkformat
