#include "SimulatedDatakite.h"

#include <algorithm>

#include "machine/Machine.h"
#include "machine/sim/SimMachine.h"
#include "machine/sim/key/ImageFileStorage.h"
#include "machine/sim/key/SimKey.h"
#include "machine/sim/storage/SimStorageStack.h"
#include "sdk/core/SdkInit.h"
#include "sdk/transport/CSCSIExecWinMe.h"
#include "sdk/transport/ScsiExecutorChoice.h"

namespace dkformat {

using machine::sim::Family;

machine::sim::KeyGeometry DefaultGeometry(uint32_t sectors) {
    machine::sim::KeyGeometry geometry;
    geometry.heads = 16;
    geometry.sectorsPerTrack = 63;
    geometry.cylinders = static_cast<uint16_t>(std::min<uint32_t>(sectors / (16 * 63), 65535));
    return geometry;
}

std::unique_ptr<SimulatedDatakite> SimulatedDatakite::Create(const KeySpec& spec,
                                                             std::string& error) {
    std::unique_ptr<SimulatedDatakite> key(new SimulatedDatakite);
    error = key->start(spec);
    if (!error.empty()) key.reset();
    return key;
}

std::string SimulatedDatakite::start(const KeySpec& spec) {
    std::string error;
    std::shared_ptr<machine::sim::KeyStorage> storage =
        machine::sim::ImageFileStorage::open(spec.image, spec.sectors, error);
    if (!storage) return error;
    machine::sim::KeySettings settings;
    settings.sectorCount = spec.sectors;
    settings.geometry = spec.geometry;
    settings.firmware = spec.firmware;
    settings.serial = spec.serial;
    key_ = std::make_shared<machine::sim::SimKey>(settings, storage);

    pc_ = machine::sim::SimMachine::install(spec.family);
    auto& stack = pc_->storageStack();
    const auto id =
        stack.attachKey(machine::sim::KeyAttachment::removable(kDriveLetter, key_));
    if (id == 0) return "the simulated key could not be attached";
    sdk::SdkInit();
    // On Windows Me the key is reached through ASPI, which discovery prepares on arrival.
    if (spec.family == Family::WinMe) {
        auto* aspi = sdk::ScsiExecutorChoice::Instance().WinMe();
        if (aspi == nullptr || !aspi->Init()) return "the simulated PC's ASPI layer did not start";
        record_.SetPath(0, stack.devicePathOf(id));
        record_.SetPath(sdk::kDeviceTypeRemovable, stack.devicePathOf(id));
    }
    record_.SetDeviceType(sdk::kDeviceTypeRemovable);
    record_.SetStatus(sdk::kStatusConnected);
    record_.SetFirmware(sdk::FirmwareVersion::Parse(settings.firmware));
    record_.SetSerial(settings.serial);
    record_.SetManufacturer(settings.identifyManufacturer);
    record_.SetProduct(settings.identifyProduct);
    record_.SetVendorId(machine::sim::kSimKeyUsbVendorId);
    record_.SetProductId(machine::sim::kSimKeyUsbProductId);
    record_.SetDrive(static_cast<unsigned>(kDriveLetter - 'A'));
    record_.BuildApiRegistry();
    return {};
}

SimulatedDatakite::~SimulatedDatakite() {
    if (pc_) {
        sdk::SdkFini();
        machine::setCurrent(nullptr);
    }
}

}  // namespace dkformat
