// The volume lock's steps on a scripted mount table: which mounts come off and in which order,
// and that every way a lock fails says why in the debug output.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "common/ScratchFolder.h"
#include "machine/linux/DiskLock.h"
#include "machine/linux/UdisksUnmounter.h"
#include "os/DebugOutput.h"

namespace machine::linuxhost {
namespace {

// The device numbers are what lockDisk matches against the disk. The file system is always vfat
// here.
Mount mountOf(uint32_t major, uint32_t minor, const std::string& source, const std::string& at) {
    Mount m;
    m.major = major;
    m.minor = minor;
    m.source = source;
    m.mountPoint = at;
    m.fileSystem = "vfat";
    return m;
}

// Unmounts from the table it was given, or refuses with a fixed reason; records each call.
class ScriptedUnmounter : public Unmounter {
public:
    // The unmounter holds the fixture's table by reference, so a removal shows up the next time
    // the reader is called. The table must outlive the unmounter.
    explicit ScriptedUnmounter(std::vector<Mount>& table) : table_(table) {}
    bool unmount(const Mount& mount, std::string& why) override {
        calls.push_back(mount.mountPoint);
        if (mount.mountPoint == refuse) {
            why = "target is busy";
            return false;
        }
        // withoutEffect reports success but leaves the mount in the table. This models an unmount
        // that claims to work yet changes nothing.
        if (!withoutEffect)
            std::erase_if(table_, [&](const Mount& m) { return m.mountPoint == mount.mountPoint; });
        return true;
    }
    std::vector<std::string> calls;
    std::string refuse;
    bool withoutEffect = false;

private:
    std::vector<Mount>& table_;
};

class DiskLockTest : public ::testing::Test {
protected:
    // SetUp is also called again for each case at 789, so every case starts from the full table of
    // five mounts.
    void SetUp() override {
        // The node stands in for the key's disk: a plain file opens read-write all the same.
        std::ofstream(scratch_ / "sdb") << "disk";
        disk_.name = "sdb";
        disk_.node = (scratch_ / "sdb").string();
        disk_.major = 8;
        disk_.minor = 16;
        // The disk's partitions are 8:17 (sdb1) and 8:18 (sdb2), and the disk itself is 8:16.
        // Three of the five mounts belong to it, while sda1 and sdc must survive.
        disk_.partitionNumbers = {{8, 17}, {8, 18}};
        table_ = {mountOf(8, 1, "/dev/sda1", "/"), mountOf(8, 17, "/dev/sdb1", "/media/u/KEY"),
                  mountOf(8, 32, "/dev/sdc", "/media/u/OTHER"),
                  mountOf(8, 18, "/dev/sdb2", "/media/u/KEY/inner"),
                  mountOf(8, 16, "/dev/sdb", "/mnt/whole")};
    }
    MountReader reader() {
        // The table is copied on each call, so lockDisk sees the current state after every
        // unmount.
        return [this] { return table_; };
    }

    zdtest::ScratchFolder scratch_;
    UsbDisk disk_;
    std::vector<Mount> table_;
    os::DebugOutputCapture log_;
};

TEST_F(DiskLockTest, TakesOffTheDisksMountsInnermostFirstAndLeavesOthers) {
    ScriptedUnmounter unmounter(table_);
    // Starting from a non-empty value checks that a successful lock clears problem.
    std::string problem = "unset";
    const auto fd = lockDisk(disk_, unmounter, problem, reader());
    ASSERT_NE(fd, nullptr) << log_.text();
    EXPECT_EQ(problem, "");
    // The nested /media/u/KEY/inner comes off before /media/u/KEY, the mount it lies under.
    EXPECT_EQ(unmounter.calls,
              (std::vector<std::string>{"/mnt/whole", "/media/u/KEY/inner", "/media/u/KEY"}));
    ASSERT_EQ(table_.size(), 2u);
    EXPECT_EQ(table_[0].mountPoint, "/");
    EXPECT_EQ(table_[1].mountPoint, "/media/u/OTHER");
    // A successful lock writes nothing to the debug output.
    EXPECT_EQ(log_.text(), "");
}

TEST_F(DiskLockTest, AFileSystemThatStaysMountedFailsTheLockAndSaysWhy) {
    struct Case {
        const char* name;
        std::string refuse;
        bool withoutEffect;
        std::string logged;
    };
    // A refusal is reported with the partition, its mount point and the unmounter's reason. A
    // claimed success with no effect is caught because the mounts still show up in the table.
    const Case cases[] = {
        {"refused", "/media/u/KEY/inner", false,
         "/dev/sdb2 stays mounted on /media/u/KEY/inner: target is busy"},
        {"no effect", "", true, "its file systems stay mounted"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        log_.clear();
        ScriptedUnmounter unmounter(table_);
        unmounter.refuse = c.refuse;
        unmounter.withoutEffect = c.withoutEffect;
        std::string problem;
        EXPECT_EQ(lockDisk(disk_, unmounter, problem, reader()), nullptr);
        EXPECT_EQ(problem, "volume lock of " + disk_.node + " failed: " + c.logged);
        // The first debug line is the same text that is handed back in problem.
        EXPECT_EQ(log_.lines().front(), problem);
    }
}

TEST_F(DiskLockTest, TheRefusalStopsTheUnmounting) {
    ScriptedUnmounter unmounter(table_);
    unmounter.refuse = "/media/u/KEY/inner";
    // unmountDisk returns a non-empty reason on failure instead of a flag.
    EXPECT_NE(unmountDisk(disk_, unmounter, reader()), "");
    // The outer mount stays: taking it off under a busy inner one would be refused anyway.
    EXPECT_EQ(unmounter.calls, (std::vector<std::string>{"/mnt/whole", "/media/u/KEY/inner"}));
}

TEST_F(DiskLockTest, AnotherExclusiveUserFailsTheLockAndSaysWhy) {
    // This file is never created, so the exclusive open fails with ENOENT and its system message
    // ends the problem text.
    disk_.node = (scratch_ / "gone").string();
    ScriptedUnmounter unmounter(table_);
    std::string problem;
    EXPECT_EQ(lockDisk(disk_, unmounter, problem, reader()), nullptr);
    EXPECT_EQ(problem, "volume lock of " + disk_.node +
                           " failed: no exclusive open: No such file or directory");
    EXPECT_EQ(log_.lines().front(), problem);
}

TEST(UnmounterChoiceTest, RootUsesTheMountCallsEveryoneElseTheDiskService) {
    EXPECT_NE(dynamic_cast<MountCallUnmounter*>(unmounterFor(true).get()), nullptr);
    EXPECT_NE(dynamic_cast<UdisksUnmounter*>(unmounterFor(false).get()), nullptr);
}

TEST(UdisksUnmounterTest, NoServiceOnTheBusIsAReasonNotASuccess) {
    zdtest::ScratchFolder scratch;
    // The bus address points to a socket path that does not exist in the scratch folder, so no
    // connection can be made.
    UdisksUnmounter unmounter("unix:path=" + (scratch / "no-bus").string());
    std::string why;
    EXPECT_FALSE(unmounter.unmount(mountOf(7, 0, "/dev/loop0", "/mnt"), why));
    EXPECT_NE(why.find("no system bus"), std::string::npos) << why;
}

TEST(UdisksUnmounterTest, ABlockDeviceNumberNamesItsNode) {
    // /dev/null's number is no block device's; a loop device's is, where the kernel has one.
    EXPECT_EQ(blockNodeOf(1, 3), "");
    // The loop device check runs only on hosts whose kernel lists 7:0 as a block device.
    if (::access("/sys/dev/block/7:0", F_OK) == 0) {
        EXPECT_EQ(blockNodeOf(7, 0), "/dev/loop0");
    }
}

}  // namespace
}  // namespace machine::linuxhost
