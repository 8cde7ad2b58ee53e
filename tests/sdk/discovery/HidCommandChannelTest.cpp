/*
 * Checks CHidCommandChannel::Execute, which carries a vendor command to a key over its HID
 * interface. The command goes out as one header output report, plus output pieces for data sent to
 * the key. Data from the key comes back as input reports, and a status report closes the exchange.
 * The tests check the header bytes and the SCSI command the key receives, the report trace,
 * splitting of long data into 62-byte pieces, failure handling, retried reads, and that commands
 * from two threads never interleave. SetUp routes the report trace into a string guarded by a
 * mutex.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "HidKeyFixture.h"
#include "sdk/transport/HIDHandleMgr.h"
#include "sdk/transport/HidCommandChannel.h"
#include "sdk/transport/HidReportChannel.h"

namespace sdk::test {
namespace {

using machine::HidCapabilities;
using machine::sim::HidIdentity;
using machine::sim::SimHidDevice;
using machine::sim::SimHidKeyInterface;

// The last byte is widened to uint32_t before its 24-bit shift so the result cannot overflow int.
// For example, bytes 0x90 0xD0 0x03 0x00 give 250000.
uint32_t le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t{p[3]} << 24; }

// A device that speaks the report protocol with any data length: data from it counts up from
// the first parameter; data to it is summed into the status report's byte count.
class EchoDevice : public SimHidDevice {
public:
    // Uses a default key's identity and capabilities, so the channel accepts it as a key's
    // interface while its behaviour is the echo below.
    EchoDevice()
        : SimHidDevice(SimHidKeyInterface::keyIdentity(machine::sim::KeySettings{}),
                       SimHidKeyInterface::keyCapabilities()) {}

protected:
    // Works as a two-state machine. While remaining_ is nonzero each report is a data piece;
    // otherwise it is a header.
    bool onOutputReport(const std::vector<uint8_t>& report) override {
        if (remaining_ > 0) {
            // A report holds the ID byte and then up to 62 data bytes, so the last piece may be
            // short.
            const uint32_t n = std::min<uint32_t>(62, remaining_);
            for (uint32_t i = 0; i < n; ++i) sum_ += report[1 + i];
            remaining_ -= n;
            if (remaining_ == 0) status(sum_);
            return true;
        }
        // Reads the header like the one asserted in the first test. The code is in bytes 1–2 and
        // the length in bytes 3–6, both little-endian. Byte 15 is 1 for data from the key, and
        // byte 17 is the first parameter.
        code_ = static_cast<uint16_t>(report[1] | report[2] << 8);
        const uint32_t length = le32(&report[3]);
        if (report[15] == 1) {
            uint8_t value = report[17];
            // For 130 bytes, pieces start at 0, 62 and 124 and carry 62, 62 and 6 counted values,
            // then status reports 130.
            for (uint32_t sent = 0; sent < length; sent += 62) {
                std::vector<uint8_t> piece(63, 0);
                for (uint32_t i = 0; i < 62 && sent + i < length; ++i) piece[1 + i] = value++;
                sendInput(piece);
            }
            status(length);
        } else if (length > 0) {
            remaining_ = length;
            sum_ = 0;
        } else {
            status(0);
        }
        return true;
    }

private:
    // Echoes the command code in bytes 1–2 and the moved count little-endian in bytes 7–10, so the
    // channel can match status to its command.
    void status(uint32_t moved) {
        std::vector<uint8_t> r(63, 0);
        r[1] = static_cast<uint8_t>(code_);
        r[2] = static_cast<uint8_t>(code_ >> 8);
        for (int i = 0; i < 4; ++i) r[7 + i] = static_cast<uint8_t>(moved >> (8 * i));
        sendInput(r);
    }
    uint16_t code_ = 0;
    uint32_t remaining_ = 0;
    uint32_t sum_ = 0;
};

class HidCommandChannelTest : public HidKeyTest {
protected:
    void SetUp() override {
        start();
        // Replaces the fixture's silent sink. The lock lets the test read trace while callbacks
        // append to it.
        SetHidReportTrace([this](std::string_view text) {
            std::lock_guard lock(traceMutex);
            trace += text;
        });
    }

    // The interface path alone is not enough: the serial and the HID type are filled in as
    // discovery would leave them.
    DeviceRecord keyRecord(const machine::sim::PluggedDevice& plugged, const std::string& serial) {
        DeviceRecord r = interfaceRecord(plugged);
        r.SetSerial(serial);
        r.SetDeviceType(kDeviceTypeHid);
        return r;
    }

    std::mutex traceMutex;
    std::string trace;
};

TEST_F(HidCommandChannelTest, ACommandAndItsRepliesCrossIntact) {
    auto key = makeKey();
    auto plugged = board->plugKeyInterface(key);
    const DeviceRecord r = keyRecord(plugged, key->settings().serial);
    uint8_t reply[20] = {};
    HidVendorCommand command;
    command.code = 0x0040;
    command.params = {1, 2, 3, 4, 5, 6, 7};
    command.fromKey = true;
    command.data = reply;
    command.dataLength = sizeof reply;
    ASSERT_TRUE(CHidCommandChannel::Execute(r, command));
    EXPECT_EQ(le32(reply + 4), 250000u) << "the key's DepositAreaInfo total";

    // The header report, byte for byte.
    const auto written = plugged.hid->outputLog();
    ASSERT_EQ(written.size(), 1u);
    // Report ID 0, code 0x0040, length 20, a 1, the 'TORM' tag, the from-key flag 1, a zero, then
    // params 1–7. All later bytes are zero.
    const std::vector<uint8_t> head = {0x00, 0x40, 0x00, 20, 0, 0, 0, 1, 0, 0, 0, 'T', 'O', 'R',
                                       'M',  1,    0,    1, 2, 3, 4, 5, 6, 7};
    EXPECT_EQ(std::vector<uint8_t>(written[0].begin(), written[0].begin() + 24), head);
    EXPECT_TRUE(std::all_of(written[0].begin() + 24, written[0].end(), [](uint8_t b) { return b == 0; }));
    // The key saw the same command as its SCSI form.
    const std::vector<uint8_t> cdb = {0xFF, 0x40, 0x00, 1, 2, 3, 4, 5, 6, 7, 'T', 'O', 'R', 'M'};
    ASSERT_EQ(key->commandLog().size(), 1u);
    EXPECT_EQ(key->commandLog()[0].cdb, cdb);

    // Every report passed is traced.
    std::lock_guard lock(traceMutex);
    EXPECT_EQ(trace.rfind("write: 0x00 0x40 0x00 0x14 0x00 ", 0), 0u) << trace;
    EXPECT_NE(trace.find("\nread: 0x00 "), std::string::npos);
    // Three lines: the header write, the data report read and the status report read.
    EXPECT_EQ(std::count(trace.begin(), trace.end(), '\n'), 3) << "one write, two reads";
}

TEST_F(HidCommandChannelTest, LongDataPhasesTravelInPiecesBothWays) {
    auto plugged = board->plugHid(std::make_shared<EchoDevice>());
    const DeviceRecord r = keyRecord(plugged, "DK00000000ECHO00");

    std::vector<uint8_t> in(130);
    HidVendorCommand read;
    read.code = 0x0500;
    read.params[0] = 7;
    read.fromKey = true;
    read.data = in.data();
    read.dataLength = static_cast<uint32_t>(in.size());
    ASSERT_TRUE(CHidCommandChannel::Execute(r, read));
    // The values keep counting across piece boundaries, so in[62] is 69.
    for (size_t i = 0; i < in.size(); ++i) ASSERT_EQ(in[i], static_cast<uint8_t>(7 + i)) << i;

    std::vector<uint8_t> out(124, 1);
    HidVendorCommand write;
    write.code = 0x0501;
    write.data = out.data();
    write.dataLength = static_cast<uint32_t>(out.size());
    ASSERT_TRUE(CHidCommandChannel::Execute(r, write));
    // The read's header, then the write's header and its 124 bytes as two 62-byte pieces, 4
    // reports in total.
    EXPECT_EQ(plugged.hid->outputLog().size(), 1u + 1u + 2u) << "header, header and two pieces";
}

TEST_F(HidCommandChannelTest, FailuresAreReportedNotWaitedFor) {
    auto key = makeKey();
    auto plugged = board->plugKeyInterface(key);
    const DeviceRecord r = keyRecord(plugged, key->settings().serial);
    uint8_t reply[16] = {};
    HidVendorCommand command;
    command.code = 0x004A;
    command.fromKey = true;
    command.data = reply;
    command.dataLength = sizeof reply;

    key->failCommand(1);
    EXPECT_FALSE(CHidCommandChannel::Execute(r, command)) << "a failing status";
    machine::sim::HidFaults faults;
    faults.shortReports = true;
    plugged.hid->setFaults(faults);
    const uint64_t before = os::tickCount64();
    // Short reports must fail the command at once; the tick check allows under 10000.
    EXPECT_FALSE(CHidCommandChannel::Execute(r, command)) << "short reports are not reports";
    EXPECT_LT(os::tickCount64() - before, 10000u);
    plugged.hid->setFaults({});
    // Once faults are cleared the next command succeeds, so no stray report from the failed
    // exchanges was left to be read as its reply.
    EXPECT_TRUE(CHidCommandChannel::Execute(r, command)) << "nothing left over disturbs it";

    // With an empty path and a serial unlike the key's, there is no interface to send the command
    // to.
    DeviceRecord noPath = r;
    noPath.SetPath(0, "");
    noPath.SetSerial("DK000000000000XY");
    EXPECT_FALSE(CHidCommandChannel::Execute(noPath, command));
}

// A read of the key's interface fails, and the report it missed stays there: the command reads
// again and gets it, wherever in the reply the failure fell. As many failures as the command
// tries fail the command.
TEST_F(HidCommandChannelTest, AFailedReadIsReadAgain) {
    auto key = makeKey();
    auto plugged = board->plugKeyInterface(key);
    const DeviceRecord r = keyRecord(plugged, key->settings().serial);
    // The DepositAreaInfo command: one data report and the status report.
    const auto run = [&](uint32_t goodReads, uint32_t failedReads) {
        uint8_t reply[20] = {};
        HidVendorCommand command;
        command.code = 0x0040;
        command.fromKey = true;
        command.data = reply;
        command.dataLength = sizeof reply;
        machine::sim::HidFaults faults;
        // The first goodReads reads succeed, then the next failedReads reads fail, then reads
        // succeed again.
        faults.readsBeforeFailure = goodReads;
        faults.failedReads = failedReads;
        plugged.hid->setFaults(faults);
        const bool ok = CHidCommandChannel::Execute(r, command);
        // A zero remainder means the channel made a read for every injected failure and did not
        // stop early.
        EXPECT_EQ(plugged.hid->faults().failedReads, 0u) << "every failure was met";
        if (ok) {
            EXPECT_EQ(le32(reply + 4), 250000u) << "the key's DepositAreaInfo total";
        }
        return ok;
    };
    EXPECT_TRUE(run(0, 1)) << "the data report's first read fails";
    EXPECT_TRUE(run(1, 1)) << "the status report's first read fails";
    // Five failures on the data report and then success show each report read is tried six times.
    // run(1,6) fails the status read all six times.
    EXPECT_TRUE(run(0, 5)) << "five further attempts";
    EXPECT_FALSE(run(1, 6)) << "as many failures as attempts";
}

// Each thread sends its own command; any report of the other's would break its status check
// or its data.
TEST_F(HidCommandChannelTest, TwoThreadsCommandsOnOneKeyNeverInterleave) {
    auto key = makeKey();
    machine::sim::DeviceStatusWords words;
    // The value command 0x0360 returns at offset 0. It differs from the 250000 that 0x0040 returns
    // at offset 4, so a mixed reply is caught.
    words.state = 0x11223344;
    key->setDeviceStatus(words);
    auto plugged = board->plugKeyInterface(key);
    const DeviceRecord r = keyRecord(plugged, key->settings().serial);
    std::atomic<int> failures{0};
    auto run = [&](uint16_t code, uint32_t length, uint32_t offset, uint32_t expected) {
        for (int i = 0; i < 40; ++i) {
            std::vector<uint8_t> reply(length);
            HidVendorCommand command;
            command.code = code;
            command.fromKey = true;
            command.data = reply.data();
            command.dataLength = length;
            if (!CHidCommandChannel::Execute(r, command) || le32(&reply[offset]) != expected)
                ++failures;
        }
    };
    std::thread a(run, 0x0040, 20, 4, 250000u);
    std::thread b(run, 0x0360, 32, 0, 0x11223344u);
    a.join();
    b.join();
    EXPECT_EQ(failures.load(), 0);
    // 40 commands from each thread, each reaching the key exactly once.
    EXPECT_EQ(key->commandLog().size(), 80u);
}

}  // namespace
}  // namespace sdk::test
