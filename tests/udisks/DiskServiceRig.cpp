/*
 * Builds a private udisks2 setup around a loop device for tests and takes it down again. The
 * constructor runs start, which checks the daemon binaries, takes a machine-wide file lock, reuses
 * a udev daemon that answers a ping or starts one, writes a bus config that listens only on a
 * socket in the scratch folder, starts dbus-daemon and udisksd on it, then builds the loop device.
 * Each step that waits on a daemon polls through waitFor. The first failing step records problem_
 * and ends the chain. Mounting, device records and the destructor all work from disk_ and
 * partition_, the node names losetup printed.
 */
#include "DiskServiceRig.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <chrono>
#include <sstream>
#include <thread>

#include "ChildProcess.h"
#include "machine/linux/DiskLock.h"
#include "machine/linux/LinuxStorage.h"
#include "machine/linux/MountTable.h"

namespace zdtest {

namespace {

constexpr const char* kUdevd = "/lib/systemd/systemd-udevd";
constexpr const char* kUdisksd = "/usr/libexec/udisks2/udisksd";
constexpr const char* kRigLock = "/run/lock/zd-disk-service-rig.lock";
constexpr const char* kRigRules = "/run/udev/rules.d/99-zd-disk-service-rig.rules";
constexpr auto kDaemonLimit = std::chrono::seconds(600);

// Allows everything to everyone: the bus serves this test alone.
constexpr const char* kBusConfig = R"(<!DOCTYPE busconfig PUBLIC
 "-//freedesktop//DTD D-BUS Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:path=@SOCKET@</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow own="*"/>
    <allow send_destination="*"/>
    <allow receive_sender="*"/>
  </policy>
</busconfig>
)";

// /proc/filesystems lists one file system per line, some with "nodev" and a tab before the name,
// so a line matches when it ends with the name.
bool kernelMounts(const std::string& fileSystem) {
    std::ifstream in("/proc/filesystems");
    std::string line;
    while (std::getline(in, line))
        if (line.size() >= fileSystem.size() &&
            line.compare(line.size() - fileSystem.size(), fileSystem.size(), fileSystem) == 0)
            return true;
    return false;
}

// Returns {0, 0} when the node cannot be stat'ed, so a missing device yields zero numbers rather
// than an error.
std::pair<uint32_t, uint32_t> deviceNumber(const std::string& node) {
    struct stat st {};
    if (::stat(node.c_str(), &st) != 0) return {0, 0};
    return {major(st.st_rdev), minor(st.st_rdev)};
}

std::string readAll(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

// Checks run cheapest first; loop-control is opened only to see that it can be, then closed again.
std::string DiskServiceRig::unavailableReason() {
    if (::geteuid() != 0) return "needs root: it starts a udev daemon and attaches a loop device";
    const int control = ::open("/dev/loop-control", O_RDWR | O_CLOEXEC);
    if (control < 0) return "no loop devices here (/dev/loop-control cannot be opened)";
    ::close(control);
    if (!kernelMounts("ext2")) return "the kernel mounts no ext2";
    return {};
}

// start stops at its first failure and logs are appended after it, so problem_ holds the failed
// step followed by the three logs, each under its own header; a log that cannot be read adds only
// its header.
DiskServiceRig::DiskServiceRig() {
    if (!start()) problem_ += "\n" + logs();
}

bool DiskServiceRig::start() {
    for (const char* tool : {kUdevd, kUdisksd})
        if (::access(tool, X_OK) != 0) {
            problem_ = std::string(tool) + " is missing: run scripts/install-deps.sh";
            return false;
        }
    // One rig at a time on the machine: the udev daemon is the machine's.
    lockFd_ = ::open(kRigLock, O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    // LOCK_EX blocks until another rig on the machine closes its descriptor, which that rig's
    // destructor does last.
    if (lockFd_ < 0 || ::flock(lockFd_, LOCK_EX) != 0) {
        problem_ = std::string("cannot take ") + kRigLock;
        return false;
    }
    // A udev daemon is started here only when none answers the ping; otherwise udevd_ stays empty,
    // which the destructor checks before settling.
    if (runHostTool({"udevadm", "control", "--ping"}).exitCode != 0) {
        udevd_ = std::make_unique<zdguest::ChildProcess>(
            std::vector<std::string>{kUdevd}, scratch_ / "udevd.log", kDaemonLimit);
        if (!waitFor("the udev daemon", {"udevadm", "control", "--ping"})) return false;
    }
    // An ordinary user's test process reaches the bus's socket in here.
    std::filesystem::permissions(scratch_.path(), std::filesystem::perms::owner_all |
                                                      std::filesystem::perms::group_exec |
                                                      std::filesystem::perms::others_exec);
    std::string config = kBusConfig;
    // 8 is the length of "@SOCKET@", so the placeholder becomes the socket path in the scratch
    // folder, the same path busAddress returns.
    config.replace(config.find("@SOCKET@"), 8, (scratch_ / "bus").string());
    std::ofstream(scratch_ / "bus.conf") << config;
    bus_ = std::make_unique<zdguest::ChildProcess>(
        std::vector<std::string>{findHostTool("dbus-daemon"),
                                 "--config-file=" + (scratch_ / "bus.conf").string(), "--nofork",
                                 "--nopidfile"},
        scratch_ / "bus.log", kDaemonLimit);
    if (!waitFor("the bus", {"busctl", "--address=" + busAddress(), "list"})) return false;
    // DBUS_SYSTEM_BUS_ADDRESS points udisksd's system bus at the private one instead of the
    // machine's.
    udisksd_ = std::make_unique<zdguest::ChildProcess>(
        std::vector<std::string>{"/usr/bin/env", "DBUS_SYSTEM_BUS_ADDRESS=" + busAddress(),
                                 kUdisksd},
        scratch_ / "udisksd.log", kDaemonLimit);
    return attachLoopDevice() && waitUntilServiceKnowsPartition();
}

bool DiskServiceRig::attachLoopDevice() {
    const std::string image = (scratch_ / "disk.img").string();
    { std::ofstream create(image); }
    std::filesystem::resize_file(image, 32 << 20);
    // The kernel here may parse no partition table (restorePartition); after a program wrote to
    // a watched disk, udev asks the kernel to read the table again, which drops the partition
    // under the test. This rule, for the rig's image alone, keeps udev from watching it.
    std::filesystem::create_directories(std::filesystem::path(kRigRules).parent_path());
    std::ofstream(kRigRules) << "SUBSYSTEM==\"block\", ATTRS{loop/backing_file}==\"" << image
                             << "\", OPTIONS+=\"nowatch\"\n";
    // The reload lets udev take the new rule before the loop device appears.
    runHostTool({"udevadm", "control", "--reload"});
    // The sfdisk script writes a DOS table with one partition of type L spanning the whole 32 MiB
    // image.
    if (runHostTool({"sfdisk", "-q", image}, "label: dos\n,,L\n").exitCode != 0) {
        problem_ = "sfdisk failed";
        return false;
    }
    const ToolResult loop = runHostTool({"losetup", "--find", "--show", "--partscan", image});
    if (loop.exitCode != 0) {
        problem_ = "losetup failed: " + loop.output;
        return false;
    }
    // losetup --show prints the chosen node and a newline, e.g. /dev/loop3, whose first partition
    // is then /dev/loop3p1.
    disk_ = loop.output.substr(0, loop.output.find('\n'));
    partition_ = disk_ + "p1";
    if (!restorePartition()) return false;
    const ToolResult mkfs = runHostTool({"mkfs.ext2", "-q", "-F", "-L", "ZDLOCK", partition_});
    if (mkfs.exitCode != 0) {
        problem_ = "mkfs.ext2 failed: " + mkfs.output;
        return false;
    }
    // The change event makes udev probe the new file system, which is how the service comes to
    // report IdType ext2.
    runHostTool({"udevadm", "trigger", "--action=change", "--settle", partition_});
    return true;
}

bool DiskServiceRig::partitionPresent() const {
    // substr(5) drops "/dev/", so /dev/loop3p1 is looked up as /sys/class/block/loop3p1.
    return !disk_.empty() && std::filesystem::exists("/sys/class/block/" + partition_.substr(5));
}

// A kernel without the partition table's parser finds no partition on the loop device: partx
// reads the table and adds the partition.
bool DiskServiceRig::restorePartition() {
    const std::string sysPartition = "/sys/class/block/" + partition_.substr(5);
    // partx runs only when sysfs lacks the partition, and the command's exit code is the final
    // test's, so waitFor retries until the partition shows.
    if (!waitFor("the partition of " + disk_,
                 {"sh", "-c", "test -e " + sysPartition + " || partx -a " + disk_ +
                                  "; test -e " + sysPartition}))
        return false;
    runHostTool({"udevadm", "settle"});
    return true;
}

bool DiskServiceRig::waitUntilServiceKnowsPartition() {
    // udisksctl prints IdType with this exact padding once the service has probed the file system;
    // waitFor needs both exit code 0 and this text.
    return waitFor("the disk service to know " + partition_,
                   {"env", "DBUS_SYSTEM_BUS_ADDRESS=" + busAddress(), "udisksctl", "info", "-b",
                    partition_},
                   "IdType:                     ext2");
}

// At most 300 tries 100 ms apart, about 30 seconds plus the probes' own run time; an empty
// expected is found in any output, so then exit code 0 alone counts.
bool DiskServiceRig::waitFor(const std::string& what, const std::vector<std::string>& probe,
                             const std::string& expected) {
    // Daemons start at their own pace; this bounds a wait for one that never comes up.
    for (int attempt = 0; attempt < 300; ++attempt) {
        const ToolResult r = runHostTool(probe);
        if (r.exitCode == 0 && r.output.find(expected) != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    problem_ = "gave up waiting for " + what;
    return false;
}

std::string DiskServiceRig::busAddress() const {
    return "unix:path=" + (scratch_ / "bus").string();
}

machine::linuxhost::UsbDisk DiskServiceRig::diskRecord() const {
    machine::linuxhost::UsbDisk disk;
    disk.name = disk_.substr(disk_.rfind('/') + 1);
    disk.node = disk_;
    std::tie(disk.major, disk.minor) = deviceNumber(disk_);
    disk.partitions = {partition_};
    disk.partitionNumbers = {deviceNumber(partition_)};
    return disk;
}

ToolResult DiskServiceRig::serviceTool(std::vector<std::string> args) {
    args.insert(args.begin(), {"env", "DBUS_SYSTEM_BUS_ADDRESS=" + busAddress(), "udisksctl"});
    return runHostTool(args);
}

std::string DiskServiceRig::mountThroughService(std::string& why) {
    // A partition the kernel dropped is first brought back and announced to the service; if either
    // step fails, why gets problem_.
    if (!partitionPresent() && !(restorePartition() && waitUntilServiceKnowsPartition())) {
        why = problem_;
        return {};
    }
    const ToolResult r = serviceTool({"mount", "-b", partition_, "--no-user-interaction"});
    // "Mounted /dev/loop3p1 at /media/root/ZDLOCK"
    const size_t at = r.output.find(" at ");
    if (r.exitCode != 0 || at == std::string::npos) {
        why = r.output;
        return {};
    }
    // The mount point starts four characters after " at "; trailing newlines and periods are cut,
    // so ".../ZDLOCK.\n" becomes ".../ZDLOCK".
    std::string point = r.output.substr(at + 4);
    while (!point.empty() && (point.back() == '\n' || point.back() == '.')) point.pop_back();
    return point;
}

bool DiskServiceRig::partitionMounted() const {
    return !disk_.empty() && machine::linuxhost::isMounted(diskRecord());
}

void DiskServiceRig::unmountLeftovers() {
    if (disk_.empty()) return;
    const auto disk = diskRecord();
    // MNT_DETACH takes each mount off at once even while busy, and the directory is removed only
    // after its own unmount succeeded.
    for (const auto& m : machine::linuxhost::currentMounts())
        if (machine::linuxhost::onDisk(m, disk) && ::umount2(m.mountPoint.c_str(), MNT_DETACH) == 0)
            ::rmdir(m.mountPoint.c_str());
}

DiskServiceRig::~DiskServiceRig() {
    // Mounts go first, then udisksd, the loop device and the rule (udev reloads only if the file
    // existed), a settle only when this rig started udev, then udev and the bus; the lock is
    // released last so a waiting rig starts only after all this.
    unmountLeftovers();
    udisksd_.reset();
    if (!disk_.empty()) runHostTool({"losetup", "-d", disk_});
    if (std::filesystem::remove(kRigRules)) runHostTool({"udevadm", "control", "--reload"});
    if (udevd_) runHostTool({"udevadm", "settle"});
    udevd_.reset();
    bus_.reset();
    if (lockFd_ >= 0) ::close(lockFd_);
}

std::string DiskServiceRig::logs() const {
    std::string out;
    for (const char* name : {"udevd.log", "bus.log", "udisksd.log"})
        out += std::string("--- ") + name + "\n" + readAll(scratch_ / name);
    return out;
}

}  // namespace zdtest
