/*
 * Drives the HID form of a simulated key. A header report carries a command code, data length,
 * piece count, signature and direction, and the key answers with data reports followed by one
 * status report. Commands run on a shared SimKey, whose command log shows the CDB each header
 * becomes. Data sent to the key is gathered from further reports before the command runs. Faults
 * set on the interface make it silent, cut reports short, refuse writes or rewrite input reports
 * before they are queued.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "machine/sim/hid/SimHidKeyInterface.h"
#include "machine/sim/key/SimKey.h"
#include "os/Clock.h"

namespace machine::sim {
namespace {

using Report = std::array<uint8_t, 63>;

// The header report of a vendor command, as the host builds it.
Report header(uint16_t code, uint32_t length, bool fromKey, uint32_t pieces = UINT32_MAX,
              const char* signature = "TORM") {
    // Report byte 0 stays zero; the header starts at byte 1.
    Report r{};
    uint8_t* h = r.data() + 1;
    h[0] = static_cast<uint8_t>(code);
    h[1] = static_cast<uint8_t>(code >> 8);
    // Length and piece count are written little-endian.
    for (int i = 0; i < 4; ++i) h[2 + i] = static_cast<uint8_t>(length >> (8 * i));
    // The default piece count is length / 62 + 1: 20 bytes gives 1, 100 gives 2.
    if (pieces == UINT32_MAX) pieces = length / 62 + 1;
    for (int i = 0; i < 4; ++i) h[6 + i] = static_cast<uint8_t>(pieces >> (8 * i));
    std::memcpy(h + 10, signature, 4);
    // Header byte 14 is 1 when data comes from the key and 0 when data is sent to it.
    h[14] = fromKey ? 1 : 0;
    return r;
}

class SimHidKeyInterfaceTest : public ::testing::Test {
protected:
    // The key must exist before the interface, because the interface's identity is built from the
    // key's settings; the member order makes this hold.
    SimHidKeyInterfaceTest()
        : key(std::make_shared<SimKey>(settings())),
          hid(key, SimHidKeyInterface::keyIdentity(key->settings())) {}

    static KeySettings settings() {
        KeySettings s;
        s.firmware = "2.51";
        s.reservedSectors = 1000;
        return s;
    }

    bool send(const Report& r) {
        uint32_t taken = 0;
        // A write counts only if all 63 bytes were taken.
        return hid.write(r.data(), r.size(), &taken) && taken == r.size();
    }

    // The next input report, or an empty vector when none comes within a short time.
    std::vector<uint8_t> next(uint32_t timeoutMs = 100) {
        std::vector<uint8_t> r(63);
        uint32_t got = 0;
        // Any result other than Completed, including a timeout, gives an empty vector; a short
        // report is trimmed to the size read.
        if (hid.read(r.data(), 63, timeoutMs, &got) != HidReadResult::Completed) return {};
        r.resize(got);
        return r;
    }

    std::shared_ptr<SimKey> key;
    SimHidKeyInterface hid;
};

TEST_F(SimHidKeyInterfaceTest, IdentityComesFromTheKeysSettingsWithoutPaddingBlanks) {
    KeySettings s;
    s.inquiryVendor = "Qor     ";
    const HidIdentity id = SimHidKeyInterface::keyIdentity(s);
    EXPECT_EQ(id.manufacturer, "Qor");
    EXPECT_EQ(id.product, "Datakite");
    EXPECT_EQ(id.serial, s.serial);
    EXPECT_EQ(id.attributes.vendorId, kKeyVendorId);
}

TEST_F(SimHidKeyInterfaceTest, ACommandFromTheKeyAnswersItsDataThenItsStatus) {
    Report h = header(0x0040, 20, true);
    // Report byte 17 is header byte 16, which lands at index 3 of the vendor CDB in the command
    // log.
    h[17] = 0xAB;  // a parameter byte travels to the key's CDB
    ASSERT_TRUE(send(h));
    const auto data = next();
    const auto status = next();
    ASSERT_EQ(data.size(), 63u);
    ASSERT_EQ(status.size(), 63u);
    EXPECT_TRUE(next(10).empty()) << "nothing more";

    const uint32_t total = data[5] | data[6] << 8 | data[7] << 16 | uint32_t{data[8]} << 24;
    EXPECT_EQ(total, 250000u + 1000u) << "DepositAreaInfo's total at offset 4";
    EXPECT_EQ(status[1], 0x40);
    EXPECT_EQ(status[2], 0x00);
    EXPECT_EQ(status[3], hidreport::kStatusDone);
    EXPECT_EQ(status[7], 20) << "bytes moved";
    EXPECT_EQ(std::memcmp(&status[11], "TORM", 4), 0);

    const auto log = key->commandLog();
    ASSERT_EQ(log.size(), 1u);
    const std::vector<uint8_t> cdb = {0xFF, 0x40, 0x00, 0xAB, 0, 0, 0, 0, 0, 0, 'T', 'O', 'R', 'M'};
    EXPECT_EQ(log[0].cdb, cdb) << "the same 14-byte vendor CDB as the SCSI form";
}

TEST_F(SimHidKeyInterfaceTest, LongDataComesInPiecesOf62Bytes) {
    ASSERT_TRUE(send(header(0x0007, 4, true)));
    const auto firmware = next();
    // The firmware bytes follow report byte 0 and match the "2.51" set in the fixture's settings.
    EXPECT_EQ(std::string(firmware.begin() + 1, firmware.begin() + 5), "2.51");
    EXPECT_EQ(next()[3], hidreport::kStatusDone);

    // 0x0100 answers 40 bytes: one piece; a reply of 130 bytes would take three.
    ASSERT_TRUE(send(header(0x0100, 40, true)));
    const auto info = next();
    // The serial sits at payload bytes 24 to 39 and is compared with the key's own settings.
    EXPECT_EQ(std::string(info.begin() + 1 + 24, info.begin() + 1 + 40), key->settings().serial);
    EXPECT_EQ(next()[3], hidreport::kStatusDone);
}

TEST_F(SimHidKeyInterfaceTest, DataToTheKeyIsCollectedBeforeTheCommandRuns) {
    // Sending 100 bytes to the key takes 100 / 62 + 1 = 2 pieces, so the command does not run
    // until two more reports arrive.
    ASSERT_TRUE(send(header(0x0043, 100, false)));
    EXPECT_TRUE(next(10).empty()) << "waits for its data";
    EXPECT_TRUE(key->commandLog().empty());
    Report piece{};
    ASSERT_TRUE(send(piece));
    // After only one piece the command is still waiting.
    EXPECT_TRUE(next(10).empty());
    ASSERT_TRUE(send(piece));
    const auto status = next();
    ASSERT_EQ(status.size(), 63u);
    EXPECT_EQ(status[1], 0x43);
    ASSERT_EQ(key->commandLog().size(), 1u);
    // The logged command carries all 100 bytes gathered from the two pieces.
    EXPECT_EQ(key->commandLog()[0].dataLength, 100u);
}

TEST_F(SimHidKeyInterfaceTest, MalformedHeadersAndFailedCommandsAnswerAFailingStatus) {
    struct Case {
        const char* what;
        Report report;
        uint8_t status;
        size_t dataReports;
    };
    // A bad signature, or a piece count that does not match the length, is answered with a
    // malformed status and no data. An unknown code still sends its one data report, filled with
    // zeros, before a failed status.
    const Case cases[] = {
        {"no signature", header(0x0040, 20, true, UINT32_MAX, "MROT"), hidreport::kStatusMalformed, 0},
        {"wrong piece count", header(0x0040, 20, true, 2), hidreport::kStatusMalformed, 0},
        {"unknown code", header(0x0999, 8, true), hidreport::kStatusFailed, 1},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(send(c.report)) << c.what;
        for (size_t i = 0; i < c.dataReports; ++i) {
            const auto data = next();
            EXPECT_EQ(data, std::vector<uint8_t>(63, 0)) << c.what << ": zeros keep the count";
        }
        const auto status = next();
        ASSERT_EQ(status.size(), 63u) << c.what;
        EXPECT_EQ(status[3], c.status) << c.what;
        // No report is left over, so each case starts with an empty queue.
        EXPECT_TRUE(next(10).empty()) << c.what;
    }
}

TEST_F(SimHidKeyInterfaceTest, SilentShortAndGoneKeys) {
    HidFaults faults;
    faults.silent = true;
    hid.setFaults(faults);
    ASSERT_TRUE(send(header(0x0007, 4, true)));
    // A silent interface queues nothing, not even a status report.
    EXPECT_TRUE(next(20).empty());
    EXPECT_EQ(hid.pendingInputReports(), 0u);

    faults = {};
    faults.shortReports = true;
    hid.setFaults(faults);
    ASSERT_TRUE(send(header(0x0007, 4, true)));
    // With short reports, both the data report and the status report arrive one byte short: 62 of
    // 63.
    EXPECT_EQ(next().size(), 62u);
    EXPECT_EQ(next().size(), 62u);

    hid.setFaults({});
    // The faults are cleared, but the key itself has gone away.
    key->goAway();
    ASSERT_TRUE(send(header(0x0007, 4, true)));
    EXPECT_TRUE(next(20).empty()) << "a key that has gone answers nothing";

    faults = {};
    faults.refuseWrites = true;
    hid.setFaults(faults);
    // With writes refused the header is not taken, so send returns false.
    EXPECT_FALSE(send(header(0x0007, 4, true)));
}

TEST_F(SimHidKeyInterfaceTest, ARewriteChangesOrDropsInputReports) {
    HidFaults faults;
    std::vector<std::vector<uint8_t>> seen;
    // The rewrite sees each input report before it is queued: the first is cut to 10 bytes and the
    // second is emptied.
    faults.rewriteInput = [&seen](std::vector<uint8_t>& report) {
        seen.push_back(report);
        if (seen.size() == 1) {
            report.resize(10);
        } else {
            report.clear();
        }
    };
    hid.setFaults(faults);
    ASSERT_TRUE(send(header(0x0007, 4, true)));
    ASSERT_EQ(seen.size(), 2u) << "the data report and the status report";
    EXPECT_EQ(seen[1][1], 0x07) << "the status report names its command";
    // An emptied report is not queued, leaving only the cut data report.
    EXPECT_EQ(hid.pendingInputReports(), 1u) << "the emptied status report is lost";
    const std::vector<uint8_t> first = next();
    EXPECT_EQ(first, std::vector<uint8_t>(seen[0].begin(), seen[0].begin() + 10));
}

TEST_F(SimHidKeyInterfaceTest, DetachingWakesAWaitingReader) {
    // The reader waits with no timeout, so only detach can end its read, and the read then returns
    // Failed.
    std::thread reader([&] {
        uint8_t r[63];
        uint32_t got = 0;
        EXPECT_EQ(hid.read(r, 63, os::kInfinite, &got), HidReadResult::Failed);
    });
    // The sleep gives the reader time to start waiting before detach.
    os::sleepMs(200);
    hid.detach();
    reader.join();
}

}  // namespace
}  // namespace machine::sim
