#pragma once
// A simulated PC with the SDK started on it (common/KeyPc.h): a Windows family, and keys and
// other devices plugged in and pulled out as a person would, so that the code under test learns
// of them through discovery and its own listener.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "common/KeyPc.h"
#include "machine/sim/SimMachine.h"
#include "machine/sim/key/SimKey.h"
#include "machine/sim/plug/SimPlugBoard.h"

namespace zdtest {

using machine::sim::Family;
using machine::sim::KeySettings;
using machine::sim::PluggedDevice;
using machine::sim::SimKey;

constexpr uint32_t kMiB = 1024 * 1024;

// A Datakite of 256 MiB as it leaves the factory (a bare FAT16 volume), firmware as given.
inline KeySettings datakite(const std::string& firmware = "4.30",
                            const std::string& serial = "DK0123456789ABCD") {
    KeySettings s;
    s.sectorCount = 256 * kMiB / 512;
    s.geometry = {16, 63, 520};
    s.firmware = firmware;
    s.serial = serial;
    return s;
}

class SimPc : protected KeyPc {
public:
    explicit SimPc(machine::sim::MachineDescription description = Family::WinXP) {
        installPc(std::move(description));
        board_ = std::make_unique<machine::sim::SimPlugBoard>(*pc);
        startSdk();
    }
    ~SimPc() override { stopPc(); }  // before the board goes

    // A key on sparse memory, or on an image file when one is named; factory: with the volume
    // a new key carries.
    static std::shared_ptr<SimKey> key(const KeySettings& settings, bool factory = true,
                                       const std::filesystem::path& image = {}) {
        return makeKey(settings, factory, image);
    }

    // Plugged in at letter: its volume, then (unless told otherwise) its HID interface.
    PluggedDevice plug(std::shared_ptr<SimKey> key, char letter = 'E', bool interface = true) {
        machine::sim::KeyPlug plug;
        plug.letter = letter;
        plug.hidInterface = interface;
        PluggedDevice plugged = board_->plugKey(std::move(key), plug);
        EXPECT_NE(plugged.storageId, 0u) << "drive " << letter << ": is taken";
        return plugged;
    }
    // Waits until the SDK's notification window listens, so that a key plugged in from now on
    // reaches discovery at once (a bound for failures only).
    bool awaitDiscovery() {
        for (int i = 0; i < 2000 && pc->notificationHub().windowCount() == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return pc->notificationHub().windowCount() != 0;
    }
    // A program run that ends and another that starts on the same PC: the SDK forgets its keys,
    // the machine's memory of keys seen keeps them.
    void restartSdk() {
        sdk::SdkFini();
        startSdk();
    }
    PluggedDevice plugMouse() { return board_->plugHid(machine::sim::SimPlugBoard::mouse()); }
    void unplug(PluggedDevice& device) { board_->unplug(device); }

    machine::sim::SimMachine& machine() { return *pc; }
    // The debug output so far (the SDK's log lines, the program's trace lines).
    std::string output() const { return capture.text(); }

private:
    std::unique_ptr<machine::sim::SimPlugBoard> board_;
};

}  // namespace zdtest
