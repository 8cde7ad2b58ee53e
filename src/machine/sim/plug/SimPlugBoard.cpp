/*
 * Plugs and unplugs simulated devices on a SimMachine: keys with their removable volume and an
 * optional CD-ROM unit, HID devices, and a key's own HID interface. plugKey attaches the volumes
 * to the storage stack and mounts the CD unit for file reads. On Windows Me it also records the
 * volumes in the registry, and then it announces each volume. unplug makes the units go away
 * first, then clears the registry, detaches storage, unmounts and announces the removals. The
 * PluggedDevice that plugKey returns carries the storage id, letters and HID path that unplug
 * needs. unplug clears that storage id, so a second unplug skips the storage steps.
 */
#include "machine/sim/plug/SimPlugBoard.h"

#include "machine/RegistryAccess.h"
#include "machine/sim/SimMachine.h"
#include "machine/sim/hid/SimHidKeyInterface.h"
#include "machine/sim/key/KeyIdentity.h"
#include "machine/sim/storage/SimStorageStack.h"
#include "os/Clock.h"

namespace machine::sim {

namespace {

// A text as the system's device identifiers write it: upper case, blanks as '_'.
std::string deviceIdText(const std::string& text, size_t width = std::string::npos) {
    // The text is cut to width first. With no width, trailing blanks are dropped instead of turned
    // into '_'.
    std::string out = text.substr(0, std::min(width, text.size()));
    while (width == std::string::npos && !out.empty() && out.back() == ' ') out.pop_back();
    for (char& c : out) {
        if (c == ' ' || c == '\\' || c < 0x20 || c > 0x7E) c = '_';
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    }
    // Pads with '_' to the exact width. "Generic" at width 8 becomes "GENERIC_", and "USB Flash
    // Disk" at 16 becomes "USB_FLASH_DISK__".
    if (width != std::string::npos) out.resize(width, '_');
    return out;
}

std::string fixedField(const std::string& text, size_t width) {
    std::string out = text.substr(0, std::min(width, text.size()));
    out.resize(width, ' ');
    return out;
}

}  // namespace

SimPlugBoard::SimPlugBoard(SimMachine& machine) : machine_(machine) {}

std::vector<uint8_t> SimPlugBoard::serialFile(const KeySettings& s) {
    // Builds a fixed 40-byte record: serial in 16, vendor in 8, product in 16, each space-padded
    // or cut.
    const std::string text = fixedField(s.serial, 16) + fixedField(inquiryVendorOf(s), 8) +
                             fixedField(inquiryProductOf(s), 16);
    return {text.begin(), text.end()};
}

KeySettings SimPlugBoard::foreignStickSettings() {
    KeySettings s;
    s.inquiryVendor = "Generic";
    s.inquiryProduct = "USB Flash Disk";
    s.identifyManufacturer = "Generic";
    s.identifyProduct = "Flash";
    s.firmware = "8.07";
    s.serial = "000000000000A1B2";
    return s;
}

std::shared_ptr<SimHidDevice> SimPlugBoard::mouse() {
    HidIdentity id;
    id.attributes = {0x046D, 0xC077, 0x7200};
    id.manufacturer = "Logitech";
    id.product = "USB Optical Mouse";
    HidCapabilities caps;
    caps.caps.usagePage = 0x0001;
    caps.caps.usage = 0x0002;
    caps.caps.inputReportByteLength = 5;
    caps.caps.numberInputButtonCaps = 1;
    caps.caps.numberInputValueCaps = 2;
    caps.caps.numberInputDataIndices = 5;
    for (uint16_t usage : {0x30, 0x31}) {
        HidValueCaps v;
        v.usagePage = 0x0001;
        v.usage = usage;
        caps.inputValueCaps.push_back(v);
    }
    return std::make_shared<SimHidDevice>(id, caps);
}

std::shared_ptr<SimKey> SimPlugBoard::makeCdUnit(const KeySettings& key, const KeyPlug& plug) {
    const std::vector<IsoFile> files =
        plug.cdFiles.empty() ? std::vector<IsoFile>{{"serial", serialFile(key)}} : plug.cdFiles;
    const std::vector<uint8_t> image = buildIsoImage("DATAKITE", files);
    KeySettings cd = key;
    cd.peripheralType = 5;
    // The CD unit copies the key's settings, but its medium is sized to exactly the image.
    cd.sectorCount = isoSectorCount(image);
    auto unit = std::make_shared<SimKey>(cd);
    writeIsoImage(*unit->storage(), image);
    return unit;
}

PluggedDevice SimPlugBoard::plugKey(std::shared_ptr<SimKey> key, const KeyPlug& plug) {
    PluggedDevice plugged;
    plugged.key = key;
    // A key that was unplugged before is made present again before any volume is attached.
    key->comeBack();
    if (plug.notReadyMs > 0) key->makeNotReady(plug.notReadyMs);
    KeyAttachment attachment = KeyAttachment::removable(plug.letter, key);
    if (plug.cdLetter) {
        plugged.cdUnit = makeCdUnit(key->settings(), plug);
        attachment.volumes.push_back({*plug.cdLetter, VolumeKind::CdRom, plugged.cdUnit});
    }
    plugged.storageId = machine_.storageStack().attachKey(attachment);
    if (plugged.storageId == 0) return plugged;  // a letter is taken: nothing is plugged
    plugged.letters = machine_.storageStack().driveLettersOf(plugged.storageId);
    // The last letter is taken as the CD unit's, both here and by index in recordOnWinMe.
    if (plugged.cdUnit) machine_.cdFiles().mount(plugged.letters.back(), plugged.cdUnit);
    // Registry entries are written before any arrival is broadcast, so a window reacting to an
    // arrival can already find them.
    recordOnWinMe(plugged, true);
    // Each volume is announced as it is mounted.
    for (char letter : plugged.letters)
        machine_.notificationHub().broadcastVolume(kDbtDeviceArrival, driveBit(letter));
    if (plug.hidInterface) {
        // The HID interface appears interfaceDelayMs after the volumes. Only its device and path
        // are copied, which keeps the storage fields of this plug.
        os::sleepMs(plug.interfaceDelayMs);
        PluggedDevice hid = plugKeyInterface(key, plug.hidIdentity, plug.hidCapabilities);
        plugged.hid = std::move(hid.hid);
        plugged.hidPath = std::move(hid.hidPath);
    }
    return plugged;
}

PluggedDevice SimPlugBoard::plugHid(std::shared_ptr<SimHidDevice> device) {
    PluggedDevice plugged;
    const HidAttributes& a = device->identity().attributes;
    plugged.hidPath = machine_.hidBus().makePath(a.vendorId, a.productId);
    plugged.hid = std::move(device);
    // The device is on the bus before its arrival is broadcast, so a window that opens the path on
    // arrival finds it.
    machine_.hidBus().attach(plugged.hidPath, plugged.hid);
    machine_.notificationHub().broadcastInterface(kDbtDeviceArrival, kHidClassGuid,
                                                  plugged.hidPath);
    return plugged;
}

PluggedDevice SimPlugBoard::plugKeyInterface(std::shared_ptr<SimKey> key,
                                             std::optional<HidIdentity> identity,
                                             std::optional<HidCapabilities> capabilities) {
    auto hid = std::make_shared<SimHidKeyInterface>(
        key, identity.value_or(SimHidKeyInterface::keyIdentity(key->settings())),
        capabilities.value_or(SimHidKeyInterface::keyCapabilities()));
    PluggedDevice plugged = plugHid(std::move(hid));
    plugged.key = std::move(key);
    return plugged;
}

void SimPlugBoard::unplug(PluggedDevice& device) {
    if (device.key) device.key->goAway();
    if (device.cdUnit) device.cdUnit->goAway();
    if (device.storageId != 0) {
        // Letters are cleared in the registry while the storage id and letters are still valid.
        recordOnWinMe(device, false);
        machine_.storageStack().detachKey(device.storageId);
        // Unmounting every letter covers the CD letter. For the removable letter it erases nothing
        // unless a CD unit is mounted there.
        for (char letter : device.letters) machine_.cdFiles().unmount(letter);
        for (char letter : device.letters)
            machine_.notificationHub().broadcastVolume(kDbtDeviceRemoveComplete, driveBit(letter));
        device.storageId = 0;
    }
    // The removal is broadcast only when the bus reports the path detached.
    if (!device.hidPath.empty() && machine_.hidBus().detach(device.hidPath)) {
        machine_.notificationHub().broadcastInterface(kDbtDeviceRemoveComplete, kHidClassGuid,
                                                      device.hidPath);
    }
}

void SimPlugBoard::resume() { machine_.notificationHub().broadcastResume(); }

// Windows Me keeps a key's volumes under HKEY_LOCAL_MACHINE "Enum\SCSI\<device>\<instance>"
// with their drive letters; a volume that left keeps its key with no letter.
void SimPlugBoard::recordOnWinMe(const PluggedDevice& device, bool present) {
    if (machine_.description().family != Family::WinMe) return;
    for (size_t i = 0; i < device.letters.size(); ++i) {
        // Index 0 is the key's removable disk, and any later letter is the CD unit.
        const bool cd = i > 0;
        const KeySettings s = (cd ? device.cdUnit : device.key)->settings();
        // The device name is vendor in 8, product in 16 and firmware in 4, each padded with '_'.
        const std::string deviceName = deviceIdText(inquiryVendorOf(s), 8) +
                                       deviceIdText(inquiryProductOf(s), 16) +
                                       deviceIdText(s.firmware, 4);
        // The instance uses the unpadded texts, the firmware cut to 4, the serial and the letter's
        // index. For vendor "Generic", product "USB Flash Disk" and firmware "8.07" on the disk,
        // it begins "USBSTOR&DISK&VEN_GENERIC&PROD_USB_FLASH_DISK&REV_8.07&" and ends with "&0".
        const std::string instance = std::string("USBSTOR&") + (cd ? "CDROM" : "DISK") + "&VEN_" +
                                     deviceIdText(inquiryVendorOf(s)) + "&PROD_" +
                                     deviceIdText(inquiryProductOf(s)) + "&REV_" +
                                     s.firmware.substr(0, 4) + "&" + s.serial + "&" +
                                     std::to_string(i);
        writeRegistryValue(machine_.registry(), kHKeyLocalMachine,
                           "Enum\\SCSI\\" + deviceName + "\\" + instance,
                           "CurrentDriveLetterAssignment",
                           RegistryValue::text(present ? std::string(1, device.letters[i]) : ""));
    }
}

}  // namespace machine::sim
