// datakite-format --device on the real Linux machine layer, in the guest of LinuxGuest.h: plain
// and start-up formats (fsck.fat and mtools on the host read the key's image, QEMU boots it),
// refusals before any write, a partition another program holds, an ordinary user with and
// without the udev rule's access, two keys, a write-protected key, and the window.
#include <chrono>

#include "LinuxGuest.h"
#include "boot/harness/QemuMachine.h"
#include "common/HostTool.h"

namespace zdguest {
namespace {

namespace fs = std::filesystem;

// A host program's output and exit status.
std::pair<int, std::string> host(const std::string& command) {
    const zdtest::ToolResult r = zdtest::runShellCommand(command);
    return {r.exitCode, r.output};
}

// mdir's listing of the key's first partition (-a: hidden files too).
std::pair<int, std::string> listKey(const fs::path& image, uint32_t start) {
    return host("mdir -a -i " + image.string() + "@@" + std::to_string(uint64_t{start} * 512) +
                " ::");
}

TEST_F(LinuxMachineGuest, AutoFormatsTheKeyPlainlyAndFsckAndMtoolsReadIt) {
    ASSERT_TRUE(present({kKey}));
    const GuestResult r = format("auto --yes --label LINUXKEY");
    EXPECT_NE(r.out.find("status=0"), std::string::npos) << r.out << r.err;
    // USB disks take letters from E: on in the order the kernel finds them: the key may come
    // before or after the stick.
    const size_t named = r.out.find("datakite-format: key ");
    ASSERT_NE(named, std::string::npos) << r.out;
    EXPECT_TRUE(r.out.compare(named + 21, 3, "E:\\") == 0 || r.out.compare(named + 21, 3, "F:\\") == 0)
        << r.out;
    EXPECT_NE(r.out.find(std::string("serial ") + serialOf(kKey)), std::string::npos) << r.out;
    EXPECT_EQ(fsckKey(), std::vector<std::string>{});
    const auto [status, listing] = listKey(image(kKey), firstPartition(image(kKey)));
    EXPECT_EQ(status, 0) << listing;
    EXPECT_NE(listing.find("LINUXKEY"), std::string::npos) << listing;
}

// The start-up disk the guest made, taken off the key and booted in a PC of its own.
TEST_F(LinuxMachineGuest, AutoMakesAStartUpDiskThatBootsToThePrompt) {
    ASSERT_TRUE(present({kKey}));
    const GuestResult r = format("auto --yes --bootable");
    EXPECT_NE(r.out.find("status=0"), std::string::npos) << r.out << r.err;
    EXPECT_EQ(fsckKey(), std::vector<std::string>{});
    const auto [status, listing] = listKey(image(kKey), firstPartition(image(kKey)));
    EXPECT_EQ(status, 0) << listing;
    EXPECT_NE(listing.find("COMMAND  COM"), std::string::npos) << listing;

    const fs::path copy = image(kKey).string() + ".boot";
    fs::copy_file(image(kKey), copy, fs::copy_options::overwrite_existing);
    zdtest::QemuMachine pc({.image = copy, .device = zdtest::BootDevice::UsbStorage});
    ASSERT_TRUE(pc.running()) << pc.error();
    EXPECT_TRUE(pc.waitForText("C:\\>", zdtest::kBootTimeout)) << pc.screen() << pc.log();
    EXPECT_NE(pc.screen().find("Zuzu Doduzir start-up disk"), std::string::npos) << pc.screen();
    fs::remove(copy);
}

TEST_F(LinuxMachineGuest, NothingIsWrittenWithoutConfirmationOrOnAnotherDevice) {
    ASSERT_TRUE(present({kKey}));
    const std::string keyBefore = fileBytes(image(kKey));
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
    EXPECT_TRUE(fileBytes(image(kKey)) == keyBefore);
}

// The key's volume is mounted, as a desktop mounts it, and a program works inside it: the
// volume cannot be unmounted, so the run ends with code 3 before anything is written.
TEST_F(LinuxMachineGuest, APartitionHeldOpenByAnotherProgramGivesCode3) {
    ASSERT_TRUE(present({kKey}));
    ASSERT_NE(firstPartition(image(kKey)), 0u) << "the key has no volume to mount";
    const std::vector<std::string> nodes = nodesOf(kKey);
    ASSERT_EQ(nodes.size(), 3u);
    const GuestResult held = guest_->run(
        "mkdir -p /mnt/key && mount -t vfat -o ro /dev/" + nodes[0] + "1 /mnt/key || exit 1\n"
        "(cd /mnt/key && exec sleep 600) </dev/null >/dev/null 2>&1 & echo $! >/tmp/holder");
    ASSERT_EQ(held.status, 0) << held.out << held.err;
    const std::string keyBefore = fileBytes(image(kKey));

    expectOneError(format("auto --yes"), "Another application has access to your Datakite.");
    EXPECT_TRUE(fileBytes(image(kKey)) == keyBefore) << "the held key was written";

    // The holder ends; the volume can go and the key is free for the next case.
    const GuestResult freed = guest_->run(
        "grep -q ' /mnt/key ' /proc/mounts || exit 2\n"
        "kill $(cat /tmp/holder); i=0; until umount /mnt/key 2>/dev/null; do\n"
        "  i=$((i+1)); [ $i -gt 300 ] && exit 1; sleep 0.1; done");
    EXPECT_EQ(freed.status, 0) << "the volume was not mounted through the run: " << freed.err;
}

// The access 70-datakite.rules gives the seat's user (TAG+="uaccess": read and write on the
// key's disk, its partitions, its SCSI generic and HID nodes), given by hand: the guest runs no
// udev daemon and no seat manager.
std::string grantScript(const std::vector<std::string>& nodes, const std::string& owner) {
    return "cd /dev && for n in " + nodes[0] + " " + nodes[0] + "[0-9]* " + nodes[1] + " " +
           nodes[2] + "; do [ -e $n ] || continue; chown " + owner + " $n && chmod 0600 $n || "
           "exit 1; done";
}

TEST_F(LinuxMachineGuest, AnOrdinaryUserFormatsWithTheRulesAccessAndIsToldWhatToInstallWithout) {
    ASSERT_TRUE(present({kKey}));
    const std::vector<std::string> nodes = nodesOf(kKey);
    ASSERT_EQ(nodes.size(), 3u);
    ASSERT_EQ(guest_->run(grantScript(nodes, "0:0")).status, 0);
    const std::string keyBefore = fileBytes(image(kKey));
    const GuestResult without = format("auto --yes", As::User);
    EXPECT_NE(without.out.find("status=2"), std::string::npos) << without.out << without.err;
    EXPECT_NE(without.err.find("Install the Datakite's udev rule (70-datakite.rules)"),
              std::string::npos)
        << without.err;
    EXPECT_EQ(finalMessages(without.out), 0) << without.out;
    EXPECT_TRUE(fileBytes(image(kKey)) == keyBefore) << "written without access";

    ASSERT_EQ(guest_->run(grantScript(nodes, "1000:1000")).status, 0);
    const GuestResult with = format("auto --yes --label USERKEY", As::User);
    guest_->run(grantScript(nodes, "0:0"));
    EXPECT_NE(with.out.find("status=0"), std::string::npos) << with.out << with.err;
    EXPECT_EQ(finalMessages(with.out), 1) << with.out;
    EXPECT_EQ(fsckKey(), std::vector<std::string>{});
    const auto [status, listing] = listKey(image(kKey), firstPartition(image(kKey)));
    EXPECT_NE(listing.find("USERKEY"), std::string::npos) << listing;
}

TEST_F(LinuxMachineGuest, TwoKeysAWriteProtectedKeyAndAnOldFirmwareAreEachRefused) {
    ASSERT_TRUE(present({kKey, kProtectedKey}));
    const GuestResult two = format("auto --yes");
    EXPECT_NE(two.out.find("only one Datakite"), std::string::npos) << two.out << two.err;
    EXPECT_NE(two.out.find("status=1"), std::string::npos) << two.out;

    ASSERT_TRUE(present({kProtectedKey}));
    const GuestResult protectedKey = format("auto --yes");
    EXPECT_NE(protectedKey.out.find("The Datakite is write protected."), std::string::npos)
        << protectedKey.out << protectedKey.err;
    EXPECT_NE(protectedKey.out.find("status=1"), std::string::npos) << protectedKey.out;

    const std::string before = fileBytes(image(kOldKey));
    ASSERT_TRUE(present({kOldKey}));
    expectOneError(format("auto --yes"), "The connected device is not supported.");
    EXPECT_TRUE(fileBytes(image(kOldKey)) == before) << "the refused key was written";
}

// Below firmware 2.70 the key's disk names only its flash family; the key is known by its
// interface's names. In the second run the machine remembers the disk, which is then ready before
// the interface: the key must still be taken for a Datakite.
TEST_F(LinuxMachineGuest, AKeyBelowFirmware270IsFormattedInEveryRun) {
    ASSERT_TRUE(present({kOlderNamesKey}));
    for (const char* run : {"first run", "second run"}) {
        SCOPED_TRACE(run);
        const GuestResult r = format("auto --yes --label OLDERKEY");
        EXPECT_NE(r.out.find("status=0"), std::string::npos) << r.out << r.err;
        EXPECT_NE(r.out.find("firmware 2.53, serial " + std::string(serialOf(kOlderNamesKey))),
                  std::string::npos)
            << r.out;
    }
    EXPECT_EQ(fsckKey(kOlderNamesKey), std::vector<std::string>{});
    const auto [status, listing] =
        listKey(image(kOlderNamesKey), firstPartition(image(kOlderNamesKey)));
    EXPECT_NE(listing.find("OLDERKEY"), std::string::npos) << listing;
}

// The application's window over key 0: its drive, capacity and firmware show, and Start
// formats it.
TEST_F(LinuxMachineGuest, TheWindowShowsTheKeyAndStartFormatsIt) {
    ASSERT_TRUE(present({kKey}));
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
