// The HID report channel fed arbitrary input reports: the key's HID interface answers every
// vendor command, and the reply script (common/SimKeyBench.h) replaces each input report it
// sends, whole: a report may come short, long or not at all. The channel runs the vendor
// commands the SDK sends in HID-only mode, and the HID validator reads the interface.
#include <array>
#include <cstdint>

#include "common/FuzzCheck.h"
#include "common/SimKeyBench.h"
#include "machine/sim/plug/SimPlugBoard.h"
#include "sdk/core/Verdict.h"
#include "sdk/discovery/DeviceValidation.h"
#include "sdk/format/DepositAreaInfo.h"
#include "sdk/transport/HidCommandChannel.h"

namespace {

struct Command {
    uint16_t code;
    uint32_t length;
    bool fromKey;
};
// DepositAreaInfo, the feature query, the serial, the device status, FormatDone (no data), and
// a data phase of several reports each way.
constexpr Command kCommands[] = {{0x0040, 20, true},  {0x004A, 16, true}, {0x0100, 16, true},
                                 {0x0360, 8, true},   {0x0109, 0, false}, {0x0043, 130, true},
                                 {0x0007, 70, false}};

void run(const uint8_t* data, size_t size, std::vector<uint8_t>* recording) {
    zdfuzz::SimKeyBench bench(data, size, recording, zdfuzz::Replies::Hid);
    machine::sim::SimPlugBoard board(bench.Pc());
    machine::sim::PluggedDevice plugged = board.plugKeyInterface(bench.Key());
    machine::sim::HidFaults faults;
    faults.rewriteInput = [&bench](std::vector<uint8_t>& report) { bench.Script().apply(report); };
    plugged.hid->setFaults(faults);

    sdk::DeviceRecord record;
    record.SetPath(0, plugged.hidPath);
    record.SetSerial(bench.Key()->settings().serial);
    record.SetDeviceType(sdk::kDeviceTypeHid);
    for (const Command& c : kCommands) {
        std::array<uint8_t, 200> buffer{};
        buffer.fill(0xA5);
        sdk::HidVendorCommand command;
        command.code = c.code;
        command.fromKey = c.fromKey;
        command.data = buffer.data();
        command.dataLength = c.length;
        const bool ok = sdk::CHidCommandChannel::Execute(record, command);
        for (size_t i = c.length; i < buffer.size(); ++i)
            zdfuzz::require(buffer[i] == 0xA5, "a reply stays within its buffer");
        if (ok && c.code == 0x0040) {
            uint64_t usable = 0, reserved = 0;
            sdk::DepositAreaFromReply(std::span(buffer.data(), c.length), usable, reserved);
        }
    }
    sdk::DeviceRecord arrival;
    arrival.SetPath(0, plugged.hidPath);
    arrival.SetDeviceType(sdk::kDeviceTypeHid);
    const uint32_t verdict = sdk::ValidateDevice(arrival, bench.Platform());
    zdfuzz::require(verdict <= sdk::kVerdictUndecided, "a verdict is valid, invalid or undecided");
    plugged.hid->setFaults({});
    board.unplug(plugged);
}

}  // namespace

ZD_BENCH_FUZZER(run)
