/*
 * Create runs start and gives back null on any error, so the members built by then are released
 * with the object. start builds things in order: the settings and flag check, the image, the key,
 * the PC, the arrival listener, then a wait for the notification window, and only then the plug.
 */
#include "SimulatedDatakite.h"

#include "machine/Machine.h"
#include "machine/sim/SimMachine.h"
#include "machine/sim/key/ImageFileStorage.h"
#include "machine/sim/key/SimKey.h"
#include "machine/sim/plug/SimPlugBoard.h"
#include "os/Clock.h"

namespace dkformat {

namespace {

constexpr uint32_t kPollMs = 10;
constexpr uint32_t kListenTimeoutMs = 10000;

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
    // The delay before the key is back after a format, taken from kKeyBackAfterFormatMs.
    settings.notReadyMsAfterFormatDone = kKeyBackAfterFormatMs;
    if (!DeviceStatusFor(spec.deviceFlags, settings.deviceStatus))
        return "device flags " + std::to_string(spec.deviceFlags) + ": no key reports them";
    std::string error;
    image_ = machine::sim::ImageFileStorage::open(spec.image, spec.sectors, error);
    if (!image_) return error;
    key_ = std::make_shared<machine::sim::SimKey>(settings, image_);

    pc_ = machine::sim::SimMachine::install(spec.family);
    arrival_ = std::make_unique<KeyArrival>();
    // Without the SDK's watch over devices (NT 4) no key ever arrives. Otherwise the key is
    // plugged in once its notification window listens, so that the arrival reaches it.
    for (uint32_t waited = 0; arrival_->Watching() && pc_->notificationHub().windowCount() == 0;
         waited += kPollMs) {
        if (waited >= kListenTimeoutMs) return "the SDK's notification window did not appear";
        os::sleepMs(kPollMs);
    }
    machine::sim::KeyPlug plug;
    plug.letter = kDriveLetter;
    const auto plugged = machine::sim::SimPlugBoard(*pc_).plugKey(key_, plug);
    // A storageId of 0 is taken to mean the plug failed.
    if (plugged.storageId == 0) return "the simulated key could not be plugged in";
    return {};
}

int SimulatedDatakite::WriteError() const { return image_->writeError(); }

SimulatedDatakite::~SimulatedDatakite() {
    // The listener goes first, while the PC is still the current machine. The current machine is
    // cleared only if a PC was installed.
    arrival_.reset();
    if (pc_) machine::setCurrent(nullptr);
}

}  // namespace dkformat
