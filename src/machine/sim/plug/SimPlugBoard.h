#pragma once
// Plugging devices into the simulated PC and pulling them out, with what the system announces
// then, in the order and with the delays of a real plug-in: a key's volumes get their drive
// letters and are announced, its HID interface follows a moment later; pulled out, its volumes
// and interface go and are announced gone. Windows Me also records the volumes in its device
// enumeration, as its drive-letter check reads it.
//
//   SimPlugBoard board(*pc);
//   auto key = std::make_shared<SimKey>();
//   PluggedDevice plugged = board.plugKey(key);      // E:, then the HID interface
//   board.unplug(plugged);
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "machine/sim/hid/SimHidDevice.h"
#include "machine/sim/key/SimKey.h"
#include "machine/sim/plug/IsoImage.h"
#include "machine/sim/storage/KeyAttachment.h"

namespace machine::sim {

class SimMachine;

// How a key is plugged in.
struct KeyPlug {
    char letter = 'E';  // its removable volume
    bool hidInterface = true;
    // A CD-ROM partition (a second unit) at this letter, whose root holds cdFiles.
    std::optional<char> cdLetter;
    std::vector<IsoFile> cdFiles;  // empty: a "serial" file naming the key
    std::optional<HidIdentity> hidIdentity;
    std::optional<HidCapabilities> hidCapabilities;
    // The interface is announced this long after the volumes (scaled milliseconds).
    uint32_t interfaceDelayMs = 300;
    // The key answers NOT READY this long after it is plugged in.
    uint32_t notReadyMs = 0;
};

// One plugged device, as the board hands it back for unplugging.
struct PluggedDevice {
    std::shared_ptr<SimKey> key;         // null for a device that is not a key
    std::shared_ptr<SimKey> cdUnit;      // the CD-ROM partition's unit, if any
    std::shared_ptr<SimHidDevice> hid;   // null without a HID interface
    std::string hidPath;
    AttachedKeyId storageId = 0;
    std::vector<char> letters;           // removable volume first
};

class SimPlugBoard {
public:
    explicit SimPlugBoard(SimMachine& machine);

    // A key: its volumes, then (unless plug.hidInterface is off) its HID interface.
    PluggedDevice plugKey(std::shared_ptr<SimKey> key, const KeyPlug& plug = {});
    // A HID interface alone: present at a new path, then announced.
    PluggedDevice plugHid(std::shared_ptr<SimHidDevice> device);
    // A key's HID interface alone (its identity from the key's settings unless given).
    PluggedDevice plugKeyInterface(std::shared_ptr<SimKey> key,
                                   std::optional<HidIdentity> identity = std::nullopt,
                                   std::optional<HidCapabilities> capabilities = std::nullopt);
    // Gone, then announced: volumes first, then the interface.
    void unplug(PluggedDevice& device);
    // The system comes back from suspend.
    void resume();

    // Another maker's stick: a removable volume that answers as a foreign device.
    static KeySettings foreignStickSettings();
    // A HID mouse: strings, a pointer's report layout, no output reports.
    static std::shared_ptr<SimHidDevice> mouse();
    // The "serial" file of a key's CD-ROM partition: serial 16, manufacturer 8, product 16 bytes.
    static std::vector<uint8_t> serialFile(const KeySettings& settings);

private:
    std::shared_ptr<SimKey> makeCdUnit(const KeySettings& key, const KeyPlug& plug);
    void recordOnWinMe(const PluggedDevice& device, bool present);

    SimMachine& machine_;
};

}  // namespace machine::sim
