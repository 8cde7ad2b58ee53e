#pragma once
// What every "a PC with a key" test starts from: a simulated PC of a chosen family with the
// SDK started on it, keys on sparse memory or on an image file, a key attached at a drive
// letter with its record filled as discovery fills it, and the SDK's log lines kept off the
// test output. Its thin extensions: SimPc (keys plugged as a person plugs them, discovery
// finds them), the transport tests' TransportTest and the job tests' JobTest (one key
// attached, its record filled by the test).
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "machine/Machine.h"
#include "machine/sim/SimMachine.h"
#include "machine/sim/key/ImageFileStorage.h"
#include "machine/sim/key/SimKey.h"
#include "machine/sim/plug/FactoryVolume.h"
#include "machine/sim/storage/SimStorageStack.h"
#include "os/DebugOutput.h"
#include "sdk/core/DeviceRecord.h"
#include "sdk/discovery/SdkInit.h"

namespace zdtest {

class KeyPc {
public:
    KeyPc() = default;
    KeyPc(const KeyPc&) = delete;
    KeyPc& operator=(const KeyPc&) = delete;
    virtual ~KeyPc() { stopPc(); }

    // A key on sparse memory, or on an image file of its size when one is named; factory: with
    // the volume a new key carries.
    static std::shared_ptr<machine::sim::SimKey> makeKey(
        const machine::sim::KeySettings& settings, bool factory = false,
        const std::filesystem::path& image = {}) {
        std::shared_ptr<machine::sim::SimKey> k;
        if (image.empty()) {
            k = std::make_shared<machine::sim::SimKey>(settings);
        } else {
            std::string error;
            std::shared_ptr<machine::KeyStorage> storage =
                machine::sim::ImageFileStorage::open(image, settings.sectorCount, error);
            EXPECT_TRUE(storage) << error;
            if (!storage) return nullptr;
            k = std::make_shared<machine::sim::SimKey>(settings, storage);
        }
        if (factory) {
            EXPECT_TRUE(
                machine::sim::writeFactoryVolume(*k->storage(), settings.sectorCount, 0x5EED));
        }
        return k;
    }

protected:
    // Installs the PC as the current machine; the SDK is not started yet.
    void installPc(machine::sim::MachineDescription description) {
        pc = machine::sim::SimMachine::install(std::move(description));
    }
    // Attaches key as a removable disk at letter; 0 when the letter is taken.
    machine::sim::AttachedKeyId attachKey(std::shared_ptr<machine::sim::SimKey> key,
                                          char letter = 'E') {
        return pc->storageStack().attachKey(
            machine::sim::KeyAttachment::removable(letter, std::move(key)));
    }
    void startSdk() { sdk::SdkInit(); }
    // Installs the PC, attaches key at letter, starts the SDK and fills record as discovery
    // fills it. False when the key could not be attached.
    bool startWithKey(machine::sim::MachineDescription description,
                      std::shared_ptr<machine::sim::SimKey> key, sdk::DeviceRecord& record,
                      char letter = 'E') {
        installPc(std::move(description));
        const machine::sim::KeySettings settings = key->settings();
        const machine::sim::AttachedKeyId id = attachKey(std::move(key), letter);
        if (id == 0) return false;
        startSdk();
        fillRecord(record, id, settings);
        return true;
    }
    // The record of an attached key: its drives, its type and firmware, and its ASPI address
    // where there is one.
    void fillRecord(sdk::DeviceRecord& r, machine::sim::AttachedKeyId id,
                    const machine::sim::KeySettings& settings) {
        r.SetDeviceType(sdk::kDeviceTypeRemovable);
        r.SetStatus(sdk::kStatusConnected);
        r.SetFirmware(sdk::FirmwareVersion::Parse(settings.firmware));
        for (char letter : stack().driveLettersOf(id))
            r.SetDrive(static_cast<unsigned>(letter - 'A'));
        if (pc->description().family == machine::sim::Family::WinMe) {
            const std::string address = stack().devicePathOf(id);
            r.SetPath(0, address);
            r.SetPath(sdk::kDeviceTypeRemovable, address);
        }
    }
    // Stops the SDK and leaves no current machine; a test may start again afterwards.
    void stopPc() {
        sdk::SdkFini();
        machine::setCurrent(nullptr);
    }

    machine::sim::SimStorageStack& stack() { return pc->storageStack(); }

    os::DebugOutputCapture capture;  // made first: the SDK's lines never reach the test output
    std::shared_ptr<machine::sim::SimMachine> pc;
};

}  // namespace zdtest
