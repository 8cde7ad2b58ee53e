#pragma once
// Discovery tests with keys' HID interfaces on the simulated PC.
#include <memory>
#include <string>

#include "DiscoveryFixture.h"
#include "machine/sim/hid/SimHidKeyInterface.h"
#include "machine/sim/key/SimKey.h"
#include "machine/sim/plug/SimPlugBoard.h"
#include "sdk/core/DeviceRecord.h"
#include "sdk/transport/HidReportChannel.h"

namespace sdk::test {

class HidKeyTest : public DiscoveryTest {
protected:
    void start(machine::sim::MachineDescription description = machine::sim::Family::WinXP) {
        install(std::move(description));
        board = std::make_unique<machine::sim::SimPlugBoard>(*pc);
        // The report trace would fill the test output; a test that reads it sets its own sink.
        SetHidReportTrace([](std::string_view) {});
        ASSERT_EQ(SdkInit(), kResultSuccess);
    }

    void TearDown() override {
        DiscoveryTest::TearDown();
        SetHidReportTrace({});
    }

    static std::shared_ptr<machine::sim::SimKey> makeKey(const std::string& serial = "DK0123456789ABCD",
                                                         const std::string& firmware = "4.30") {
        machine::sim::KeySettings s;
        s.serial = serial;
        s.firmware = firmware;
        return std::make_shared<machine::sim::SimKey>(s);
    }

    // The record a HID arrival starts from: the interface path in slot 0.
    static DeviceRecord interfaceRecord(const machine::sim::PluggedDevice& plugged) {
        DeviceRecord r;
        r.SetPath(0, plugged.hidPath);
        return r;
    }

    // A key plugged as its volumes only (no interface, nothing announced to a window yet).
    machine::sim::PluggedDevice plugVolume(std::shared_ptr<machine::sim::SimKey> key, char letter = 'E',
                                           std::optional<char> cdLetter = std::nullopt) {
        machine::sim::KeyPlug plug;
        plug.letter = letter;
        plug.cdLetter = cdLetter;
        plug.hidInterface = false;
        return board->plugKey(std::move(key), plug);
    }

    static std::shared_ptr<machine::sim::SimKey> keyWith(machine::sim::KeySettings settings) {
        return std::make_shared<machine::sim::SimKey>(std::move(settings));
    }

    // The record a volume arrival makes: one drive, the drive's type.
    static DeviceRecord volumeRecord(char letter, uint32_t type = kDeviceTypeRemovable) {
        DeviceRecord r;
        r.SetDriveMask(1u << (letter - 'A'));
        r.SetDeviceType(type);
        return r;
    }

    // A PC where this process may not open volumes and has no device-open service.
    static machine::sim::MachineDescription hidOnly(machine::sim::Family family) {
        machine::sim::MachineDescription d(family);
        d.storage.rawVolumeOpenAllowed = false;
        d.storage.deviceOpenService = false;
        return d;
    }

    std::unique_ptr<machine::sim::SimPlugBoard> board;
};

}  // namespace sdk::test
