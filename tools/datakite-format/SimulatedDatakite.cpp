#include "SimulatedDatakite.h"

#include <algorithm>

#include "bootutility/job/KeyAcceptance.h"
#include "machine/Machine.h"
#include "machine/sim/SimMachine.h"
#include "machine/sim/key/ImageFileStorage.h"
#include "machine/sim/key/SimKey.h"
#include "machine/sim/plug/SimPlugBoard.h"
#include "os/Clock.h"
#include "sdk/core/Facade.h"
#include "sdk/core/SdkInit.h"
#include "sdk/discovery/DevicePollThread.h"
#include "toollib/UIDocument.h"

namespace dkformat {

namespace {

constexpr uint32_t kPollMs = 10;
constexpr uint32_t kListenTimeoutMs = 10000;
constexpr uint64_t kSettleMs = 1000;

}  // namespace

std::unique_ptr<SimulatedDatakite> SimulatedDatakite::Create(const KeySpec& spec,
                                                             std::string& error) {
    std::unique_ptr<SimulatedDatakite> key(new SimulatedDatakite);
    error = key->start(spec);
    if (!error.empty()) key.reset();
    return key;
}

std::string SimulatedDatakite::start(const KeySpec& spec) {
    machine::sim::KeySettings settings;
    settings.sectorCount = spec.sectors;
    settings.geometry = spec.geometry;
    settings.firmware = spec.firmware;
    settings.serial = spec.serial;
    settings.writeProtected = spec.writeProtected;
    settings.privateZoneOpen = spec.privateZoneOpen;
    settings.notReadyMsAfterFormatDone = kKeyBackAfterFormatMs;
    if (!DeviceStatusFor(spec.deviceFlags, settings.deviceStatus))
        return "device flags " + std::to_string(spec.deviceFlags) + ": no key reports them";
    std::string error;
    std::shared_ptr<machine::sim::KeyStorage> storage =
        machine::sim::ImageFileStorage::open(spec.image, spec.sectors, error);
    if (!storage) return error;
    key_ = std::make_shared<machine::sim::SimKey>(settings, storage);

    pc_ = machine::sim::SimMachine::install(spec.family);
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
    listening_ = true;
    // Without the SDK's watch over devices (NT 4) no key ever arrives. Otherwise the key is
    // plugged in once its notification window listens, so that the arrival reaches it.
    watching_ = sdk::CDevicePollThread::Instance().Implementation() != nullptr;
    for (uint32_t waited = 0; watching_ && pc_->notificationHub().windowCount() == 0;
         waited += kPollMs) {
        if (waited >= kListenTimeoutMs) return "the SDK's notification window did not appear";
        os::sleepMs(kPollMs);
    }
    machine::sim::KeyPlug plug;
    plug.letter = kDriveLetter;
    const auto plugged = machine::sim::SimPlugBoard(*pc_).plugKey(key_, plug);
    if (plugged.storageId == 0) return "the simulated key could not be plugged in";
    return {};
}

// On the SDK's thread, as the window's callback: the acceptance checks decide.
void SimulatedDatakite::DeviceConnected(sdk::DeviceHandle device) {
    const auto& acceptance = bootutility::job::CKeyAcceptance::Instance();
    const bool accepted = acceptance.IsSupportedDevice(device) && acceptance.IsValidKey(device);
    {
        std::lock_guard lock(mutex_);
        lastNews_ = os::tickCount64();
        if (arrival_ != Arrival::None) return;
        arrival_ = accepted ? Arrival::Accepted : Arrival::Refused;
        if (accepted) handle_ = device;
    }
    arrived_.notify_all();
}

void SimulatedDatakite::DeviceChanged(sdk::DeviceHandle) {
    {
        std::lock_guard lock(mutex_);
        lastNews_ = os::tickCount64();
    }
    arrived_.notify_all();
}

bool SimulatedDatakite::Settled() const {
    char roots[8] = {};
    uint32_t length = sizeof roots;
    return sdk::GetDriveLetters(handle_, roots, &length) == sdk::kResultSuccess &&
           os::tickCount64() - lastNews_ >= kSettleMs;
}

SimulatedDatakite::Arrival SimulatedDatakite::WaitForKey(uint32_t timeoutMs) {
    std::unique_lock lock(mutex_);
    if (!watching_) return arrival_;
    const uint64_t deadline = os::tickCount64() + timeoutMs;
    arrived_.wait_for(lock, os::realDuration(timeoutMs),
                      [this] { return arrival_ != Arrival::None; });
    while (arrival_ == Arrival::Accepted && !Settled() && os::tickCount64() < deadline)
        arrived_.wait_for(lock, os::realDuration(kPollMs * 10));
    return arrival_ == Arrival::Accepted && !Settled() ? Arrival::None : arrival_;
}

sdk::DeviceHandle SimulatedDatakite::Handle() const {
    std::lock_guard lock(mutex_);
    return handle_;
}

SimulatedDatakite::~SimulatedDatakite() {
    if (listening_) sdk::UnregisterDeviceListener(this);
    if (pc_) {
        sdk::SdkFini();
        toollib::ReleaseUIDocument();
        machine::setCurrent(nullptr);
    }
}

}  // namespace dkformat
