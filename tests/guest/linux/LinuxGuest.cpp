/*
 * Boots one guest for the whole suite with the virtual keys of keyRoles, a stick and a system disk
 * filled with a repeated text line, all in a temporary folder. SetUpTestSuite requires that the
 * guest settles with key 0 alone. SetUp snapshots the stick and system disk, and TearDown compares
 * them. present plugs and unplugs keys to reach a wanted set, then settle polls the guest's /sys
 * and /dev until they agree. Results come from the guest run's output and from reading the key
 * images on the host.
 */
#include "LinuxGuest.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>

#include "KeyNodes.h"
#include "common/FatCheck.h"
#include "common/HostTool.h"

namespace zdguest {

namespace fs = std::filesystem;

namespace {

struct KeyRole {
    const char* serial;
    std::vector<std::string> options;
};

// The index is the key number, so the order must match kKey through kNeverReadyKey in the header;
// SetUpTestSuite appends each serial to its options.
const std::vector<KeyRole>& keyRoles() {
    static const std::vector<KeyRole> roles = {
        {"LNX0000000000001", {"--size", "16M"}},
        {"LNX0000000000002", {"--size", "8M", "--write-protected"}},
        {"LNX0000000000003",
         {"--size", "16M", "--vanish-at-write", std::to_string(kVanishingWrite)}},
        {"LNX0000000000004", {"--size", "16M", "--fail-write-at", std::to_string(kFailingLba)}},
        {"LNX0000000000005", {"--size", "8M", "--firmware", "2.52"}},
        {"LNX0000000000006", {"--size", "8M", "--firmware", "2.53"}},
        {"LNX0000000000007", {"--size", "16M", "--not-ready-ms", "4000000000"}},
    };
    return roles;
}

// The application's final messages, as the program prints them.
constexpr const char* kFinalTexts[] = {
    "Your Datakite was formated successfully.",
    "Failed to format the Datakite.",
    "Another application has access to your Datakite.",
    "The Datakite is write protected.",
    "The Zuzu Doduzir can not run from the Datakite.",
    "Datakite can boot from the public zone only.",
    "This application does not support the current configuration",
    "This utility is designed to work with only one Datakite.",
    "The connected device is not supported.",
};

}  // namespace

const fs::path LinuxMachineGuest::kGuestPlugins = "/opt/zd/plugins/platforms";

void LinuxMachineGuest::SetUpTestSuite() {
    // mkdtemp replaces the XXXXXX in this writable array with a unique suffix and creates the
    // folder.
    char name[] = "/tmp/zd-linux-guest.XXXXXX";
    folder_ = ::mkdtemp(name);
    for (const fs::path& image : {folder_ / "stick.img", folder_ / "system.img"}) {
        std::ofstream out(image, std::ios::binary);
        // Writes 262144 copies of the line, so any write by a format shows up as a changed byte in
        // SetUp's and TearDown's comparison.
        for (int i = 0; i < 16 * 1024 * 1024 / 64; ++i)
            out << "other maker's bytes, never to be touched by a Datakite format.\n";
    }
    GuestSpec spec;
    for (size_t k = 0; k < keyRoles().size(); ++k) {
        std::vector<std::string> options = keyRoles()[k].options;
        options.insert(options.end(), {"--serial", keyRoles()[k].serial});
        // Each key gets its image, its options and a command log; the fault cases read that log to
        // see how the fault struck.
        spec.keys.push_back({image(k), options, commandLog(k)});
    }
    spec.sticks.push_back(folder_ / "stick.img");
    spec.systemDisk = folder_ / "system.img";
    spec.programs.push_back(ZD_DATAKITE_FORMAT);
    spec.programs.push_back(ZD_GUEST_WINDOW);
    spec.files.push_back({ZD_QT_OFFSCREEN_PLUGIN, kGuestPlugins / "libqoffscreen.so"});
    // The programs, Qt and a sanitizer build's runtime live in the guest's memory.
    spec.memoryMiB = 1024;
    // On failure boot leaves its reason in error_, and each SetUp then reports it.
    guest_ = GuestMachine::boot(spec, error_).release();
    // All entries start true, matching the boot, so present({kKey}) below unplugs every other key.
    plugged_.assign(spec.keys.size(), true);
    // Leaving guest_ null turns every case into a failure that shows error_.
    if (guest_ != nullptr && !present({kKey})) {
        error_ = "the guest did not settle with key 0 alone";
        guest_->shutdown();
        delete guest_;
        guest_ = nullptr;
    }
}

void LinuxMachineGuest::TearDownTestSuite() {
    if (guest_ != nullptr) guest_->shutdown();
    delete guest_;
    guest_ = nullptr;
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing during teardown.
    fs::remove_all(folder_, ec);
}

void LinuxMachineGuest::SetUp() {
    // No guest is a failure, never a skip: CI must see it.
    ASSERT_NE(guest_, nullptr) << error_;
    stickBefore_ = fileBytes(folder_ / "stick.img");
    systemBefore_ = fileBytes(folder_ / "system.img");
}

void LinuxMachineGuest::TearDown() {
    EXPECT_TRUE(fileBytes(folder_ / "stick.img") == stickBefore_) << "the stick changed";
    EXPECT_TRUE(fileBytes(folder_ / "system.img") == systemBefore_) << "the system disk changed";
}

GuestResult LinuxMachineGuest::format(const std::string& options, As as) {
    // Stdin from /dev/null means no terminal, and the echo appends the exit code, which
    // expectOneError looks for as status=1.
    return guest_->run("datakite-format --device " + options + " </dev/null; echo status=$?", as,
                       std::chrono::seconds(120));
}

fs::path LinuxMachineGuest::image(size_t key) {
    return folder_ / ("key" + std::to_string(key) + ".img");
}

fs::path LinuxMachineGuest::commandLog(size_t key) {
    return folder_ / ("key" + std::to_string(key) + ".commands");
}

const char* LinuxMachineGuest::serialOf(size_t key) { return keyRoles().at(key).serial; }

std::vector<std::string> LinuxMachineGuest::nodesOf(size_t key) {
    const GuestResult r = guest_->run(keyNodeShellHelpers() + "zd_nodes " + serialOf(key));
    std::istringstream words(r.out);
    // Splits on whitespace; empty output gives an empty vector.
    return {std::istream_iterator<std::string>(words), std::istream_iterator<std::string>()};
}

testing::AssertionResult LinuxMachineGuest::present(const std::vector<size_t>& keys) {
    // Touches only keys whose state differs: going from {0} to {0, 1} plugs key 1 and nothing
    // else. A key that fails its signal returns at once, and its plugged_ entry is left unchanged.
    for (size_t k = 0; k < plugged_.size(); ++k) {
        const bool wanted = std::find(keys.begin(), keys.end(), k) != keys.end();
        if (plugged_[k] == wanted) continue;
        if (!(wanted ? guest_->plugKey(k) : guest_->unplugKey(k)))
            return testing::AssertionFailure() << "key " << k << " did not answer its signal";
        plugged_[k] = wanted;
    }
    // Settles even when nothing changed, so each call checks the guest's state again.
    return settle();
}

// The guest shows what is plugged in: the disks (each with its node and its SCSI generic node)
// and the keys' HID interfaces. The stick and the system disk are always there. Counts alone are
// not enough: a key pulled during a write may linger while the kernel gives up on it, so each
// key is also looked up by its serial, with its nodes; a key not plugged in must be gone.
testing::AssertionResult LinuxMachineGuest::settle() {
    const auto keys = std::count(plugged_.begin(), plugged_.end(), true);
    // Every plugged key adds one disk to the stick and the system disk: with one key the guest
    // must show 3 disks, 3 SCSI generic nodes and 1 hidraw node.
    const std::string disks = std::to_string(keys + 2);
    std::string perKey;
    for (size_t k = 0; k < plugged_.size(); ++k) {
        // set -- splits the nodes zd_nodes prints into $1, $2 and $3.
        perKey += "n=$(zd_nodes " + std::string(serialOf(k)) + "); set -- $n; ";
        if (!plugged_[k]) {
            perKey += "[ -z \"$n\" ] || ok=0; ";
            continue;
        }
        perKey += "[ $# -eq 3 ] && [ -e /dev/$1 ] && [ -e /dev/$2 ] && [ -e /dev/$3 ] || ok=0; ";
    }
    // Retries up to 600 times with a 0.1 s sleep, about a minute, then prints the counts it last
    // saw and exits 1.
    const GuestResult r = guest_->run(
        keyNodeShellHelpers() +
        "i=0; while :; do d=0; s=0; for b in /sys/block/sd*; do [ -e \"/dev/${b##*/}\" ] && "
        "d=$((d+1)); ls $b/device/scsi_generic >/dev/null 2>&1 && s=$((s+1)); done; "
        "h=$(ls /dev/hidraw* 2>/dev/null | wc -l); ok=1; " + perKey + "[ $ok -eq 1 ] && [ $d -eq " +
        disks + " ] && [ $s -eq " + disks + " ] && [ $h -eq " + std::to_string(keys) +
        " ] && exit 0; "
        "i=$((i+1)); [ $i -gt 600 ] && { echo \"disks $d, sg $s, hidraw $h, keys by serial $ok\"; "
        "exit 1; }; sleep 0.1; done",
        As::Root, std::chrono::seconds(120));
    if (r.status == 0) return testing::AssertionSuccess();
    return testing::AssertionFailure() << "the guest shows " << r.out << r.err << " for "
                                       << keys << " keys";
}

std::vector<std::string> LinuxMachineGuest::fsckKey(size_t key) {
    const uint32_t start = firstPartition(image(key));
    const fs::path copy = folder_ / "volume.img";
    // Counts the 512-byte sectors from the partition start to the end of the image.
    const uint64_t sectors = fs::file_size(image(key)) / 512 - start;
    // A start of 0, from a missing or unreadable partition table, is reported as no volume.
    if (start == 0 || !zdtest::CopySectors(image(key), start, sectors, copy)) return {"no volume"};
    return zdtest::FsckRemarks(zdtest::runShellCommand("fsck.fat -n " + copy.string()).output);
}

int LinuxMachineGuest::finalMessages(const std::string& output) {
    int count = 0;
    for (const char* text : kFinalTexts) {
        // Counts every occurrence, so the same message printed twice counts as 2.
        for (size_t at = output.find(text); at != std::string::npos; at = output.find(text, at + 1))
            ++count;
    }
    return count;
}

void LinuxMachineGuest::expectOneError(const GuestResult& run, const std::string& text) {
    EXPECT_NE(run.out.find(text), std::string::npos) << run.out << run.err;
    EXPECT_EQ(finalMessages(run.out), 1) << run.out;
    EXPECT_NE(run.out.find("status=1"), std::string::npos) << run.out << run.err;
}

std::string LinuxMachineGuest::fileBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

uint32_t LinuxMachineGuest::firstPartition(const fs::path& image) {
    const std::string b = fileBytes(image).substr(0, 512);
    // A file shorter than one sector gives 0, which fsckKey treats as no volume.
    if (b.size() < 512) return 0;
    // The first MBR partition entry starts at byte 446, and its start LBA is 8 bytes into it,
    // stored little-endian.
    const auto* p = reinterpret_cast<const uint8_t*>(b.data()) + 446 + 8;
    // p[3] is widened before the shift by 24 so that the high byte does not overflow int; bytes 00
    // 08 00 00 give 2048.
    return p[0] | p[1] << 8 | p[2] << 16 | uint32_t{p[3]} << 24;
}

}  // namespace zdguest
