// The virtual Datakite on a real Linux kernel: the guest's USB, SCSI and HID stacks see the
// simulated key, and what it answers there is byte for byte what the simulated PC's key
// answers. All cases share one guest (SharedGuest.h).
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

#include "HexText.h"
#include "SharedGuest.h"
#include "machine/sim/hid/SimHidKeyInterface.h"
#include "machine/sim/key/MemoryStorage.h"
#include "machine/sim/key/SimKey.h"

namespace zdguest {
namespace {

using machine::sim::DataDirection;
using Bytes = std::vector<uint8_t>;

class GuestEnvironment : public testing::Environment {
    void TearDown() override {
        const auto statuses = SharedGuest::finish();
        for (size_t i = 0; i < statuses.size(); ++i) {
            // The key pulled out stays connected until the emulator goes: every device ends
            // by itself, with status 0, once the guest is gone.
            EXPECT_EQ(statuses[i], std::optional<int>(0)) << "virtual Datakite " << i;
        }
    }
};
[[maybe_unused]] testing::Environment* const kEnvironment =
    testing::AddGlobalTestEnvironment(new GuestEnvironment);

std::string hex(const uint8_t* p, size_t n) { return hexText(p, n); }
std::string hex(const Bytes& b) { return hex(b.data(), b.size()); }

class VirtualDatakiteGuest : public testing::Test {
protected:
    void SetUp() override {
        guest_ = SharedGuest::get();
        // No guest is a failure, never a skip: CI must see it.
        ASSERT_NE(guest_, nullptr) << SharedGuest::error();
    }
    GuestResult root(const std::string& script) {
        return guest_->run(SharedGuest::shellHelpers() + script);
    }
    // "sdX sgN hidrawN" of a key.
    std::vector<std::string> nodes(size_t key) {
        const GuestResult r = root(std::string("zd_nodes ") + SharedGuest::serialOf(key));
        std::istringstream words(r.out);
        std::vector<std::string> n;
        for (std::string w; words >> w;) n.push_back(w);
        return n;
    }
    GuestMachine* guest_ = nullptr;
};

// ---- The reply table: the same commands in-process and through the guest's SG_IO. ----

struct ScsiRow {
    const char* what;
    Bytes cdb;
    DataDirection direction;
    uint32_t length;
};

Bytes vendor(uint16_t code) {
    return {0xFF, static_cast<uint8_t>(code), static_cast<uint8_t>(code >> 8), 0, 0, 0, 0,
            0, 0, 0, 'T', 'O', 'R', 'M'};
}

const std::vector<ScsiRow>& scsiTable() {
    static const std::vector<ScsiRow> rows = {
        {"INQUIRY", {0x12, 0, 0, 0, 96, 0}, DataDirection::In, 96},
        {"INQUIRY short", {0x12, 0, 0, 0, 36, 0}, DataDirection::In, 36},
        {"INQUIRY serial page", {0x12, 1, 0x80, 0, 96, 0}, DataDirection::In, 96},
        {"READ CAPACITY", {0x25, 0, 0, 0, 0, 0, 0, 0, 0, 0}, DataDirection::In, 8},
        {"MODE SENSE page 5", {0x5A, 0, 0x05, 0, 0, 0, 0, 0, 38, 0}, DataDirection::In, 38},
        {"MODE SENSE changeable", {0x5A, 0, 0x7F, 0, 0, 0, 0, 0, 192, 0}, DataDirection::In, 192},
        {"MODE SENSE saved", {0x5A, 0, 0xC5, 0, 0, 0, 0, 0, 38, 0}, DataDirection::In, 38},
        {"TEST UNIT READY", {0, 0, 0, 0, 0, 0}, DataDirection::None, 0},
        {"REQUEST SENSE", {0x03, 0, 0, 0, 18, 0}, DataDirection::In, 18},
        {"identify", {0xA3, 0x05, 0, 0, 0, 0, 0, 0, 0, 47, 0, 0}, DataDirection::In, 47},
        {"firmware version", vendor(0x0007), DataDirection::In, 4},
        {"deposit area", vendor(0x0040), DataDirection::In, 20},
        {"feature flags", vendor(0x004A), DataDirection::In, 16},
        {"device information", vendor(0x0100), DataDirection::In, 40},
        {"device status", vendor(0x0360), DataDirection::In, 32},
        {"end secure session", vendor(0x0109), DataDirection::None, 0},
        {"unknown vendor code", vendor(0x0777), DataDirection::In, 16},
        {"unknown opcode", {0xC5, 0, 0, 0, 0, 0, 0, 0, 0, 0}, DataDirection::None, 0},
        {"READ(10) LBA 0", {0x28, 0, 0, 0, 0, 0, 0, 0, 1, 0}, DataDirection::In, 512},
        {"READ(10) past the end", {0x28, 0, 0, 0, 0x40, 0, 0, 0, 1, 0}, DataDirection::In, 512},
        {"WRITE(10) write-protected", {0x2A, 0, 0, 0, 0, 8, 0, 0, 1, 0}, DataDirection::Out, 512},
    };
    return rows;
}

const char* directionWord(DataDirection d) {
    return d == DataDirection::In ? "in" : d == DataDirection::Out ? "out" : "none";
}

// The line the probe prints, from the simulated PC's key.
std::string simulatedReply(machine::sim::SimKey& key, const ScsiRow& row) {
    Bytes data(row.length, 0);
    const auto r = key.execute(row.cdb, data, row.direction);
    std::string sense;
    if (r.status == machine::sim::scsi::kCheckCondition) {
        const auto d = r.senseData();
        sense = hex(d.data(), d.size());
    }
    char status[8];
    std::snprintf(status, sizeof status, "%02x", r.status);
    return std::string("status=") + status + " sense=" + sense +
           " moved=" + std::to_string(row.direction == DataDirection::None ? 0 : r.transferred) +
           " data=" + (row.direction == DataDirection::In ? hex(data.data(), r.transferred) : "");
}

std::shared_ptr<machine::sim::SimKey> simulatedTableKey() {
    auto storage = std::make_shared<machine::sim::MemoryStorage>();
    storage->write(0, SharedGuest::hostPattern(1, 0));
    return std::make_shared<machine::sim::SimKey>(SharedGuest::tableKeySettings(), storage);
}

std::vector<std::string> logLines(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST_F(VirtualDatakiteGuest, KeyAppearsWithItsInquiryTextsSizeAndUsbIdentity) {
    const auto n = nodes(SharedGuest::kTableKey);
    ASSERT_EQ(n.size(), 3u) << "sdX sgN hidrawN expected";
    const GuestResult r = root("b=/sys/block/" + n[0] + "; u=$(zd_usb_of $b/device)\n"
        "cat $b/device/vendor $b/device/model $b/device/rev $b/size $b/removable\n"
        "cat $u/idVendor $u/idProduct $u/manufacturer $u/product $u/serial\n"
        "ls /sys/block | wc -l; ls /dev/sd? | wc -l");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
              "Qor     \nDatakite        \n4.31\n16384\n1\n"
              "3a1d\n0001\nQor\nDatakite\nVDK0000000000042\n"
              "5\n5\n");  // three keys, the stick, the system disk

    // The ordinary user is no root: the key's sg node (root's alone) refuses it.
    const GuestResult user = guest_->run("id -u; zd-guest-probe scsi /dev/" + n[1] +
                                             " 120000006000 in 96",
                                         As::User);
    EXPECT_EQ(user.out, "1000\n");
    EXPECT_EQ(user.status, 2) << user.err;
}

TEST_F(VirtualDatakiteGuest, RepliesThroughSgIoAreTheSimulatedKeysBothWays) {
    const auto n = nodes(SharedGuest::kTableKey);
    ASSERT_EQ(n.size(), 3u);
    std::string script;
    for (const ScsiRow& row : scsiTable()) {
        script += "zd-guest-probe scsi /dev/" + n[1] + " " + hex(row.cdb) + " " +
                  directionWord(row.direction) + " " + std::to_string(row.length) + "\n";
    }
    const size_t logged = logLines(SharedGuest::commandLog(SharedGuest::kTableKey)).size();
    const GuestResult r = root(script);
    ASSERT_EQ(r.status, 0) << r.err;
    std::istringstream lines(r.out);
    const auto key = simulatedTableKey();
    for (const ScsiRow& row : scsiTable()) {
        std::string line;
        std::getline(lines, line);
        EXPECT_EQ(line, simulatedReply(*key, row)) << row.what;
    }
    // The other way: each command reached the key as sent, in order (the kernel may add its
    // own in between; a command block may arrive padded with zeros).
    const auto log = logLines(SharedGuest::commandLog(SharedGuest::kTableKey));
    size_t at = logged;
    for (const ScsiRow& row : scsiTable()) {
        const std::string sent = "cdb=" + hex(row.cdb);
        while (at < log.size() && log[at].find(sent) == std::string::npos) ++at;
        ASSERT_LT(at, log.size()) << row.what << " never reached the key as sent";
        ++at;
    }
}

TEST_F(VirtualDatakiteGuest, ReadAndWriteRoundTripThroughTheBlockDevice) {
    const auto n = nodes(SharedGuest::kReadWriteKey);
    ASSERT_EQ(n.size(), 3u);
    const size_t logged = logLines(SharedGuest::commandLog(SharedGuest::kReadWriteKey)).size();
    // The guest writes 64 KiB at LBA 2048 through /dev/sdX; then it reads back, from the key
    // (not the page cache), both that and what the host put at LBA 4096.
    const GuestResult r = root(
        "seq 100000 | head -c 65536 > /tmp/pattern\n"
        "dd if=/tmp/pattern of=/dev/" + n[0] + " bs=4096 seek=256 conv=fsync 2>/dev/null\n"
        "echo 3 > /proc/sys/vm/drop_caches\n"
        "dd if=/dev/" + n[0] + " bs=4096 skip=256 count=16 2>/dev/null | cmp - /tmp/pattern &&"
        " echo same\n"
        "zd-guest-probe scsi /dev/" + n[1] + " 28000000100000000800 in 4096\n");
    ASSERT_EQ(r.status, 0) << r.err;
    const auto host = SharedGuest::hostPattern(8, 1);
    // (Compared as a truth: a difference would print kilobytes of hex.)
    EXPECT_TRUE(r.out == "same\nstatus=00 sense= moved=4096 data=" + hex(host) + "\n")
        << r.out.substr(0, 200);

    // The image holds what the guest wrote, where it wrote it.
    std::string expected;
    for (int i = 1; expected.size() < 65536; ++i) expected += std::to_string(i) + "\n";
    expected.resize(65536);
    std::ifstream image(SharedGuest::image(SharedGuest::kReadWriteKey), std::ios::binary);
    image.seekg(2048 * 512);
    std::string written(65536, '\0');
    image.read(written.data(), 65536);
    EXPECT_TRUE(written == expected);

    // The command log counts exactly those bytes in WRITE(10)s.
    uint64_t writtenBytes = 0;
    const auto log = logLines(SharedGuest::commandLog(SharedGuest::kReadWriteKey));
    for (size_t i = logged; i < log.size(); ++i) {
        if (log[i].find("cdb=2a") == std::string::npos) continue;
        EXPECT_NE(log[i].find("status=good"), std::string::npos) << log[i];
        writtenBytes += std::stoull(log[i].substr(log[i].find("moved=") + 6));
    }
    EXPECT_EQ(writtenBytes, 65536u);
}

// ---- The HID interface: the same reports in-process and through hidraw. ----

Bytes header(uint16_t code, uint32_t length, bool fromKey, const char* signature = "TORM") {
    Bytes r(62, 0);
    r[0] = static_cast<uint8_t>(code);
    r[1] = static_cast<uint8_t>(code >> 8);
    for (int i = 0; i < 4; ++i) r[2 + i] = static_cast<uint8_t>(length >> (8 * i));
    const uint32_t pieces = length / 62 + 1;
    for (int i = 0; i < 4; ++i) r[6 + i] = static_cast<uint8_t>(pieces >> (8 * i));
    std::copy(signature, signature + 4, r.begin() + 10);
    r[14] = fromKey ? 1 : 0;
    return r;
}

// The input reports the simulated PC's HID interface answers to one output report.
std::vector<std::string> simulatedInputs(machine::sim::SimHidKeyInterface& hid,
                                         const Bytes& output) {
    Bytes report(1, 0);
    report.insert(report.end(), output.begin(), output.end());
    uint32_t taken = 0;
    hid.write(report.data(), static_cast<uint32_t>(report.size()), &taken);
    std::vector<std::string> inputs;
    uint8_t buffer[63];
    uint32_t got = 0;
    while (hid.read(buffer, sizeof buffer, 0, &got) == machine::HidReadResult::Completed) {
        inputs.push_back("in=" + hex(buffer + 1, got - 1));
    }
    return inputs;
}

TEST_F(VirtualDatakiteGuest, HidrawShowsTheKeyAndAnswersVendorCommandsAsTheSimulatedKey) {
    const auto n = nodes(SharedGuest::kTableKey);
    ASSERT_EQ(n.size(), 3u);
    const GuestResult info = root("zd-guest-probe hidinfo /dev/" + n[2]);
    ASSERT_EQ(info.status, 0) << info.err;
    EXPECT_EQ(info.out, "vendor=3a1d product=0001 name=Qor Datakite uniq=VDK0000000000042\n");

    const std::vector<Bytes> commands = {
        header(0x0360, 32, true), header(0x0040, 20, true), header(0x0100, 40, true),
        header(0x0007, 4, true), header(0x0360, 32, true, "TORN")};
    auto key = simulatedTableKey();
    machine::sim::SimHidKeyInterface hid(
        key, machine::sim::SimHidKeyInterface::keyIdentity(key->settings()));
    for (const Bytes& command : commands) {
        const auto expected = simulatedInputs(hid, command);
        const GuestResult r = root("zd-guest-probe hid /dev/" + n[2] + " " +
                                   std::to_string(expected.size()) + " " + hex(command));
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        std::string want;
        for (const std::string& line : expected) want += line + "\n";
        EXPECT_EQ(r.out, want) << "code " << hex(command.data(), 2);
    }
}

TEST_F(VirtualDatakiteGuest, PullingTheKeyOutRemovesItsNodesWithUevents) {
    const auto n = nodes(SharedGuest::kPulledKey);
    ASSERT_EQ(n.size(), 3u);
    const GuestResult listening = root(
        "zd-guest-probe uevents 20 > /tmp/uevents 2>&1 &\n"
        "for i in $(seq 50); do grep -q listening /tmp/uevents && exit 0; sleep 0.1; done; exit 1");
    ASSERT_EQ(listening.status, 0);
    ASSERT_TRUE(guest_->unplugKey(SharedGuest::kPulledKey));
    const GuestResult r = root(
        "for i in $(seq 100); do\n"
        "  [ -e /dev/" + n[0] + " ] || [ -e /dev/" + n[2] + " ] || break; sleep 0.1\n"
        "done\n"
        "ls /dev/" + n[0] + " /dev/" + n[1] + " /dev/" + n[2] + " 2>/dev/null | wc -l\n"
        "sleep 0.5; grep '^remove@' /tmp/uevents | grep -E 'DEVNAME=(" + n[0] + "|" + n[1] + "|" +
        n[2] + ")$' | sed 's/^remove@.* SUBSYSTEM=/remove /' | sort");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "0\nremove block DEVNAME=" + n[0] + "\nremove hidraw DEVNAME=" + n[2] +
                         "\nremove scsi_generic DEVNAME=" + n[1] + "\n");
    // The other keys are still there.
    EXPECT_EQ(nodes(SharedGuest::kTableKey).size(), 3u);
}

// A script that outlives its time limit ends with everything it started: nothing of it runs on
// into the next script (a format left running would write into the next case's output).
TEST_F(VirtualDatakiteGuest, AScriptPastItsTimeLimitEndsWithWhatItStarted) {
    for (const As as : {As::Root, As::User}) {
        const GuestResult r = guest_->run("sleep 1001 & sleep 1002; echo finished", as,
                                          std::chrono::seconds(2));
        EXPECT_NE(r.status, 0);
        EXPECT_EQ(r.out.find("finished"), std::string::npos) << r.out;
        const GuestResult left = guest_->run("ps | grep -c '[s]leep 100[12]'");
        EXPECT_EQ(left.out, "0\n") << (as == As::Root ? "root" : "user");
    }
}

}  // namespace
}  // namespace zdguest
