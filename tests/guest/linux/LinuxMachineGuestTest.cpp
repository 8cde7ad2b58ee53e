// datakite-format --device on the real Linux machine layer, in a guest with virtual Datakites,
// a plain USB stick of another maker and a system disk. One guest serves every case; they run
// in order (the keys are plugged and pulled between them, once during a format). fsck.fat and
// mtools on the host judge the key's image afterwards, and the stick and the system disk must
// not change at all.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <thread>

#include "common/HostTool.h"
#include "GuestMachine.h"
#include "common/FatCheck.h"

namespace zdguest {
namespace {

namespace fs = std::filesystem;

constexpr size_t kKey = 0;
constexpr size_t kProtectedKey = 1;
const fs::path kGuestPlugins = "/opt/zd/plugins/platforms";

std::string fileBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A host program's output and exit status.
std::pair<int, std::string> host(const std::string& command) {
    const zdtest::ToolResult r = zdtest::runShellCommand(command);
    return {r.exitCode, r.output};
}

// The first partition's start sector from the image's MBR.
uint32_t firstPartition(const fs::path& image) {
    const std::string b = fileBytes(image).substr(0, 512);
    if (b.size() < 512) return 0;
    const auto* p = reinterpret_cast<const uint8_t*>(b.data()) + 446 + 8;
    return p[0] | p[1] << 8 | p[2] << 16 | uint32_t{p[3]} << 24;
}

class LinuxMachineGuest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        char name[] = "/tmp/zd-linux-guest.XXXXXX";
        folder_ = ::mkdtemp(name);
        stick_ = folder_ / "stick.img";
        system_ = folder_ / "system.img";
        for (const fs::path& image : {stick_, system_}) {
            std::ofstream out(image, std::ios::binary);
            for (int i = 0; i < 16 * 1024 * 1024 / 64; ++i)
                out << "other maker's bytes, never to be touched by a Datakite format.\n";
        }
        GuestSpec spec;
        spec.keys.push_back({folder_ / "key.img", {"--size", "16M", "--serial", "LNX0000000000001"},
                             folder_ / "key.commands"});
        spec.keys.push_back({folder_ / "protected.img",
                             {"--size", "8M", "--serial", "LNX0000000000002", "--write-protected"},
                             {}});
        spec.sticks.push_back(stick_);
        spec.systemDisk = system_;
        spec.programs.push_back(ZD_DATAKITE_FORMAT);
        spec.programs.push_back(ZD_GUEST_WINDOW);
        spec.files.push_back({ZD_QT_OFFSCREEN_PLUGIN, kGuestPlugins / "libqoffscreen.so"});
        // The programs, Qt and a sanitizer build's runtime live in the guest's memory.
        spec.memoryMiB = 1024;
        guest_ = GuestMachine::boot(spec, error_).release();
        if (guest_ != nullptr) guest_->unplugKey(kProtectedKey);  // one key for the first cases
    }
    static void TearDownTestSuite() {
        if (guest_ != nullptr) guest_->shutdown();
        delete guest_;
        guest_ = nullptr;
        std::error_code ec;
        fs::remove_all(folder_, ec);
    }
    void SetUp() override {
        // No guest is a failure, never a skip: CI must see it.
        ASSERT_NE(guest_, nullptr) << error_;
        stickBefore_ = fileBytes(stick_);
        systemBefore_ = fileBytes(system_);
    }
    void TearDown() override {
        EXPECT_TRUE(fileBytes(stick_) == stickBefore_) << "the stick changed";
        EXPECT_TRUE(fileBytes(system_) == systemBefore_) << "the system disk changed";
    }
    static GuestResult format(const std::string& options) {
        // Standard input is no terminal here.
        return guest_->run("datakite-format --device " + options + " </dev/null; echo status=$?",
                           As::Root, std::chrono::seconds(120));
    }
    static fs::path keyImage() { return folder_ / "key.img"; }
    // The first key alone, once the guest has seen it come.
    static void onlyTheKey() {
        ASSERT_TRUE(guest_->unplugKey(kProtectedKey));
        ASSERT_TRUE(guest_->plugKey(kKey));
        guest_->run("sleep 3");
    }
    // fsck.fat's remarks on the key's first partition (none: clean).
    static std::vector<std::string> fsckKey() {
        const uint32_t start = firstPartition(keyImage());
        const fs::path copy = folder_ / "volume.img";
        const uint64_t sectors = fs::file_size(keyImage()) / 512 - start;
        if (start == 0 || !zdtest::CopySectors(keyImage(), start, sectors, copy)) return {"no volume"};
        return zdtest::FsckRemarks(host("fsck.fat -n " + copy.string()).second);
    }

    static inline fs::path folder_;
    static inline fs::path stick_;
    static inline fs::path system_;
    static inline GuestMachine* guest_ = nullptr;
    static inline std::string error_;
    std::string stickBefore_;
    std::string systemBefore_;
};

TEST_F(LinuxMachineGuest, AutoFormatsTheKeyPlainlyAndFsckAndMtoolsReadIt) {
    const GuestResult r = format("auto --yes --label LINUXKEY");
    EXPECT_NE(r.out.find("status=0"), std::string::npos) << r.out << r.err;
    // USB disks take letters from E: on in the order the kernel finds them: the key may come
    // before or after the stick.
    const size_t named = r.out.find("datakite-format: key ");
    ASSERT_NE(named, std::string::npos) << r.out;
    EXPECT_TRUE(r.out.compare(named + 21, 3, "E:\\") == 0 || r.out.compare(named + 21, 3, "F:\\") == 0)
        << r.out;
    EXPECT_NE(r.out.find("serial LNX0000000000001"), std::string::npos) << r.out;
    EXPECT_EQ(fsckKey(), std::vector<std::string>{});
    const uint32_t start = firstPartition(keyImage());
    const auto [status, listing] =
        host("mdir -i " + keyImage().string() + "@@" + std::to_string(uint64_t{start} * 512) + " ::");
    EXPECT_EQ(status, 0) << listing;
    EXPECT_NE(listing.find("LINUXKEY"), std::string::npos) << listing;
}

TEST_F(LinuxMachineGuest, AutoMakesAStartUpDisk) {
    const GuestResult r = format("auto --yes --bootable");
    EXPECT_NE(r.out.find("status=0"), std::string::npos) << r.out << r.err;
    EXPECT_EQ(fsckKey(), std::vector<std::string>{});
    const uint32_t start = firstPartition(keyImage());
    const auto [status, listing] = host("mdir -a -i " + keyImage().string() + "@@" +
                                        std::to_string(uint64_t{start} * 512) + " ::");
    EXPECT_EQ(status, 0) << listing;
    EXPECT_NE(listing.find("COMMAND  COM"), std::string::npos) << listing;
}

TEST_F(LinuxMachineGuest, NothingIsWrittenWithoutConfirmationOrOnAnotherDevice) {
    const std::string keyBefore = fileBytes(keyImage());
    const GuestResult unconfirmed = format("auto");
    EXPECT_NE(unconfirmed.out.find("status=2"), std::string::npos) << unconfirmed.out;
    EXPECT_NE(unconfirmed.err.find("--yes"), std::string::npos) << unconfirmed.err;
    // The stick is a USB disk, but not the Datakite; the system disk is on no USB bus.
    const GuestResult disks = guest_->run(
        "for b in /sys/block/sd*; do case $(readlink -f $b) in *usb*) ;; *) echo sys=${b##*/};; esac; done");
    const std::string name = disks.out.substr(disks.out.find("sys=") + 4, 3);
    const GuestResult system = format("/dev/" + name + " --yes");
    EXPECT_NE(system.out.find("status=2"), std::string::npos) << system.out;
    EXPECT_NE(system.err.find("not a whole disk on the USB bus"), std::string::npos) << system.err;
    EXPECT_TRUE(fileBytes(keyImage()) == keyBefore);
}

TEST_F(LinuxMachineGuest, TwoKeysGiveTheOneDatakiteMessageAndAWriteProtectedKeyIsRefused) {
    ASSERT_TRUE(guest_->plugKey(kProtectedKey));
    guest_->run("sleep 3");
    const GuestResult two = format("auto --yes");
    EXPECT_NE(two.out.find("only one Datakite"), std::string::npos) << two.out << two.err;
    EXPECT_NE(two.out.find("status=1"), std::string::npos) << two.out;

    ASSERT_TRUE(guest_->unplugKey(kKey));
    guest_->run("sleep 3");
    const GuestResult protectedKey = format("auto --yes");
    EXPECT_NE(protectedKey.out.find("The Datakite is write protected."), std::string::npos)
        << protectedKey.out << protectedKey.err;
    EXPECT_NE(protectedKey.out.find("status=1"), std::string::npos) << protectedKey.out;
}

// The application's window over the key the last cases formatted: its drive, capacity and
// firmware show, and Start formats it.
TEST_F(LinuxMachineGuest, TheWindowShowsTheKeyAndStartFormatsIt) {
    onlyTheKey();
    const GuestResult r = guest_->run("QT_QPA_PLATFORM=offscreen QT_QPA_PLATFORM_PLUGIN_PATH=" +
                                          kGuestPlugins.string() + " zd-guest-window; echo status=$?",
                                      As::Root, std::chrono::seconds(120));
    EXPECT_NE(r.out.find("status=0"), std::string::npos) << r.out << r.err;
    const size_t shown = r.out.find("shown: ");
    ASSERT_NE(shown, std::string::npos) << r.out << r.err;
    const std::string line = r.out.substr(shown, r.out.find('\n', shown) - shown);
    EXPECT_TRUE(line.find("E:\\ |") != std::string::npos || line.find("F:\\ |") != std::string::npos)
        << line;
    EXPECT_NE(line.find("| 15.8 MB | FW: 4.30"), std::string::npos) << line;
    EXPECT_NE(r.out.find("formated successfully"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("ended"), std::string::npos) << r.out;
    EXPECT_EQ(fsckKey(), std::vector<std::string>{});
}

}  // namespace
}  // namespace zdguest
