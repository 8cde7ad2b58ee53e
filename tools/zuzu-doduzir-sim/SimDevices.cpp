/*
 * Turns each DeviceSpec into a PreparedDevice ready for the plug schedule: keys get a SimKey
 * backed by memory or an image file, sticks a SimKey in memory, and mice the plug board's HID
 * mouse. Each device also gets a one-line description for the reports. Fresh storage receives a
 * factory FAT16 volume; an existing image is opened as it is, so it keeps what was written to it.
 */
#include "SimDevices.h"

#include "SimulatedDatakite.h"
#include "machine/sim/key/ImageFileStorage.h"
#include "machine/sim/key/KeyIdentity.h"
#include "machine/sim/plug/FactoryVolume.h"
#include "machine/sim/plug/SimPlugBoard.h"
#include "os/UserFolders.h"

namespace zdsim {

namespace {

namespace fs = std::filesystem;
using machine::sim::inquiryProductOf;
using machine::sim::inquiryVendorOf;
using machine::sim::KeySettings;
using machine::sim::SimKey;
using machine::sim::usbManufacturerOf;
using machine::sim::usbProductOf;

// Volume serial given to every factory volume written here.
constexpr uint32_t kFactoryVolumeSerial = 0x1A2B3C4D;

std::string sizeText(uint32_t sectors) {
    // 524288 sectors give 262144 KiB, shown as "256 MiB"; 1000 sectors give 500 KiB, not a whole
    // MiB, so they show as "500 KiB".
    const uint64_t kib = uint64_t(sectors) * 512 / 1024;
    return kib % 1024 == 0 ? std::to_string(kib / 1024) + " MiB" : std::to_string(kib) + " KiB";
}

std::string describeKey(const DeviceSpec& spec) {
    const KeySettings& s = spec.settings;
    std::string text = usbManufacturerOf(s) + " " + usbProductOf(s) + ", " + sizeText(s.sectorCount) +
                       ", firmware " + s.firmware + ", serial " + s.serial;
    if (s.writeProtected) text += ", write protected";
    if (s.privateZoneOpen) text += ", private zone open";
    if (s.deviceStatus.state != 0 || s.deviceStatus.bits != 0) {
        text += ", status " + std::to_string(s.deviceStatus.state) + "/" +
                std::to_string(s.deviceStatus.bits);
    }
    return text;
}

// A key too small or too large for the factory's FAT16 volume stays blank: the window then
// shows its capacity as unknown until it is formatted.
void giveFactoryVolume(PreparedDevice& d, machine::KeyStorage& storage) {
    if (!machine::sim::writeFactoryVolume(storage, d.spec.settings.sectorCount,
                                          kFactoryVolumeSerial))
        d.description += ", blank";
}

std::string prepareKey(PreparedDevice& d, const fs::path& folder, size_t keyIndex) {
    KeySettings settings = d.spec.settings;
    // Geometry is derived from the sector count here, on a copy, so the spec stays as parsed.
    settings.geometry = dkformat::DefaultGeometry(settings.sectorCount);
    d.description = describeKey(d.spec);
    if (d.spec.inMemory) {
        d.key = std::make_shared<SimKey>(settings);
        giveFactoryVolume(d, *d.key->storage());
        d.description += ", in memory";
        return {};
    }
    // Key index 0 uses datakite.img, index 1 datakite-2.img and so on, unless image= gave a path.
    d.image = !d.spec.image.empty() ? d.spec.image
              : keyIndex == 0       ? folder / "datakite.img"
                              : folder / ("datakite-" + std::to_string(keyIndex + 1) + ".img");
    std::error_code ignored;
    // Directory errors are ignored here; a folder that cannot be made shows up as the open failing
    // below.
    if (d.image.has_parent_path()) fs::create_directories(d.image.parent_path(), ignored);
    // Checked before opening because only an image that did not exist gets the factory volume; a
    // reused one keeps its contents.
    const bool fresh = !fs::exists(d.image, ignored);
    std::string error;
    std::shared_ptr<machine::KeyStorage> storage =
        machine::sim::ImageFileStorage::open(d.image, settings.sectorCount, error);
    if (!storage) return d.image.string() + ": " + error;
    if (fresh) giveFactoryVolume(d, *storage);
    d.key = std::make_shared<SimKey>(settings, storage);
    d.description += ", image " + d.image.string();
    return {};
}

}  // namespace

fs::path DefaultImageFolder() { return os::userCacheFolder() / "zuzu-doduzir"; }

std::string PrepareDevices(const std::vector<DeviceSpec>& specs, const fs::path& imageFolder,
                           std::vector<PreparedDevice>& out) {
    // Counts keys only, so image names follow key order even with sticks or mice in between.
    size_t keys = 0;
    for (const DeviceSpec& spec : specs) {
        PreparedDevice d;
        d.spec = spec;
        switch (spec.kind) {
            case DeviceKind::Datakite:
                // The first failing key stops preparation; out keeps the devices prepared before
                // it.
                if (std::string error = prepareKey(d, imageFolder, keys++); !error.empty())
                    return error;
                break;
            case DeviceKind::Stick:
                d.key = std::make_shared<SimKey>(spec.settings);
                d.description = "another maker's stick (" + inquiryVendorOf(spec.settings) + " " +
                                inquiryProductOf(spec.settings) + ")";
                giveFactoryVolume(d, *d.key->storage());
                break;
            case DeviceKind::Mouse:
                d.hid = machine::sim::SimPlugBoard::mouse();
                d.description = "a USB mouse";
                break;
        }
        out.push_back(std::move(d));
    }
    return {};
}

}  // namespace zdsim
