// The volume lock against a real disk service: a partition mounted through udisks2 comes off
// its mount through the lock's unprivileged path (forced here even for root), and the disk is
// then held exclusively; a file kept open on the mount fails the lock, which says why, and so
// does a user the service does not authorise. The root path runs on the same rig for
// comparison.
#include <fcntl.h>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>

#include "DiskServiceRig.h"
#include "machine/linux/DiskLock.h"
#include "machine/linux/UdisksUnmounter.h"
#include "os/DebugOutput.h"

namespace machine::linuxhost {
namespace {

constexpr uid_t kNobody = 65534;

// Whether another program could open the disk exclusively now: the mounter's and the
// formatter's test of being alone on it.
bool othersCanClaim(const std::string& node) {
    const int fd = ::open(node.c_str(), O_RDONLY | O_EXCL | O_CLOEXEC);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

// The rig starts once for all cases and stops after the last.
class RigEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        skipReason = zdtest::DiskServiceRig::unavailableReason();
        if (skipReason.empty()) rig = std::make_unique<zdtest::DiskServiceRig>();
    }
    void TearDown() override { rig.reset(); }

    static inline std::unique_ptr<zdtest::DiskServiceRig> rig;
    static inline std::string skipReason;
};
[[maybe_unused]] ::testing::Environment* const kRig =
    ::testing::AddGlobalTestEnvironment(new RigEnvironment);

// Each case starts with the partition mounted through the service.
class MountedPartition : public ::testing::Test {
protected:
    void SetUp() override {
        if (!RigEnvironment::skipReason.empty()) GTEST_SKIP() << RigEnvironment::skipReason;
        ASSERT_EQ(rig().problem(), "");
        std::string why;
        mountPoint_ = rig().mountThroughService(why);
        ASSERT_NE(mountPoint_, "") << why;
        ASSERT_TRUE(rig().partitionMounted());
    }
    void TearDown() override {
        if (RigEnvironment::rig && rig().partitionMounted()) {
            std::string ignored;
            UdisksUnmounter(rig().busAddress()).unmount(mountOfPartition(), ignored);
        }
    }
    static zdtest::DiskServiceRig& rig() { return *RigEnvironment::rig; }
    Mount mountOfPartition() const {
        for (const Mount& m : currentMounts())
            if (m.mountPoint == mountPoint_) return m;
        return {};
    }

    std::string mountPoint_;
    os::DebugOutputCapture log_;
};

class UdisksLockTest : public MountedPartition, public ::testing::WithParamInterface<bool> {
protected:
    // The unprivileged path, or the root one.
    std::unique_ptr<Unmounter> unmounter() const {
        if (GetParam()) return std::make_unique<UdisksUnmounter>(rig().busAddress());
        return std::make_unique<MountCallUnmounter>();
    }
};

TEST_P(UdisksLockTest, UnmountsThePartitionAndHoldsTheDiskAlone) {
    const auto unmount = unmounter();
    std::string problem = "unset";
    std::shared_ptr<int> held = lockDisk(rig().diskRecord(), *unmount, problem);
    ASSERT_NE(held, nullptr) << problem;
    EXPECT_EQ(problem, "");
    EXPECT_FALSE(rig().partitionMounted());
    EXPECT_FALSE(othersCanClaim(rig().disk()));
    // While held, the service itself cannot mount the partition again.
    ASSERT_TRUE(rig().partitionPresent());
    std::string why;
    EXPECT_EQ(rig().mountThroughService(why), "");
    EXPECT_NE(why.find("busy"), std::string::npos) << why;
    EXPECT_FALSE(rig().partitionMounted());
    held.reset();
    EXPECT_TRUE(othersCanClaim(rig().disk()));
    EXPECT_EQ(log_.text(), "");
}

TEST_P(UdisksLockTest, AFileOpenOnThePartitionFailsTheLockAndSaysWhy) {
    std::ofstream open(mountPoint_ + "/held.txt");
    ASSERT_TRUE(open.is_open());
    const auto unmount = unmounter();
    std::string problem;
    EXPECT_EQ(lockDisk(rig().diskRecord(), *unmount, problem), nullptr);
    EXPECT_TRUE(rig().partitionMounted());
    const std::string start = "volume lock of " + rig().disk() + " failed: " +
                              rig().partition() + " stays mounted on " + mountPoint_ + ": ";
    EXPECT_EQ(problem.substr(0, start.size()), start) << problem;
    EXPECT_NE(problem.find("busy"), std::string::npos) << problem;
    EXPECT_EQ(log_.text(), problem + "\n");
    open.close();
    // Once the file is closed the same lock goes through.
    const auto held = lockDisk(rig().diskRecord(), *unmount, problem);
    EXPECT_NE(held, nullptr) << problem;
    EXPECT_FALSE(rig().partitionMounted());
}

// What the service answers an ordinary user (nobody) who asks to unmount the disk, from a child
// process of that user; the lock's problem text.
std::string unmountAsNobody(const UsbDisk& disk, const std::string& bus) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) return "no pipe";
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(pipeFds[0]);
        if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)
            ::_exit(2);
        UdisksUnmounter unmounter(bus);
        const std::string problem = unmountDisk(disk, unmounter);
        const bool sent = ::write(pipeFds[1], problem.data(), problem.size()) ==
                          static_cast<ssize_t>(problem.size());
        ::_exit(sent ? 0 : 3);
    }
    ::close(pipeFds[1]);
    std::string problem;
    char buffer[512];
    for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;) problem.append(buffer, n);
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "the child failed";
    return problem;
}

using UdisksRefusalTest = MountedPartition;

TEST_F(UdisksRefusalTest, AUserTheServiceDoesNotAuthoriseIsToldWhyAndNothingIsUnmounted) {
    const std::string problem = unmountAsNobody(rig().diskRecord(), rig().busAddress());
    const std::string start = "volume lock of " + rig().disk() + " failed: " + rig().partition() +
                              " stays mounted on " + mountPoint_ + ": ";
    EXPECT_EQ(problem.substr(0, start.size()), start) << problem;
    EXPECT_NE(problem.find("NotAuthorized"), std::string::npos) << problem;
    EXPECT_TRUE(rig().partitionMounted());
}

INSTANTIATE_TEST_SUITE_P(Paths, UdisksLockTest, ::testing::Values(true, false),
                         [](const auto& info) {
                             return std::string(info.param ? "DiskService" : "MountCalls");
                         });

}  // namespace
}  // namespace machine::linuxhost
