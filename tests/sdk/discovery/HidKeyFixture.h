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

    std::unique_ptr<machine::sim::SimPlugBoard> board;
};

}  // namespace sdk::test
