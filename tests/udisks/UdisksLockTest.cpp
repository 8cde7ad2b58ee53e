// The volume lock against a real disk service: a partition mounted through udisks2 comes off
// its mount through the lock's unprivileged path (forced here even for root), and the disk is
// then held exclusively; a file kept open on the mount fails the lock, which says why. The
// root path runs on the same rig for comparison.
#include <fcntl.h>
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

// Whether another program could open the disk exclusively now: the mounter's and the
// formatter's test of being alone on it.
bool othersCanClaim(const std::string& node) {
    const int fd = ::open(node.c_str(), O_RDONLY | O_EXCL | O_CLOEXEC);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

class UdisksLockTest : public ::testing::TestWithParam<bool> {
protected:
    static void SetUpTestSuite() {
        skipReason_ = zdtest::DiskServiceRig::unavailableReason();
        if (skipReason_.empty()) rig_ = new zdtest::DiskServiceRig;
    }
    static void TearDownTestSuite() {
        delete rig_;
        rig_ = nullptr;
    }
    void SetUp() override {
        if (!skipReason_.empty()) GTEST_SKIP() << skipReason_;
        ASSERT_EQ(rig_->problem(), "");
        std::string why;
        mountPoint_ = rig_->mountThroughService(why);
        ASSERT_NE(mountPoint_, "") << why;
        ASSERT_TRUE(rig_->partitionMounted());
    }
    void TearDown() override {
        if (rig_ && rig_->partitionMounted()) {
            std::string ignored;
            UdisksUnmounter(rig_->busAddress()).unmount(mountOfPartition(), ignored);
        }
    }
    // The unprivileged path, or the root one.
    std::unique_ptr<Unmounter> unmounter() const {
        if (GetParam()) return std::make_unique<UdisksUnmounter>(rig_->busAddress());
        return std::make_unique<MountCallUnmounter>();
    }
    Mount mountOfPartition() const {
        for (const Mount& m : currentMounts())
            if (m.mountPoint == mountPoint_) return m;
        return {};
    }

    static inline zdtest::DiskServiceRig* rig_ = nullptr;
    static inline std::string skipReason_;
    std::string mountPoint_;
    os::DebugOutputCapture log_;
};

TEST_P(UdisksLockTest, UnmountsThePartitionAndHoldsTheDiskAlone) {
    const auto unmount = unmounter();
    std::string problem = "unset";
    std::shared_ptr<int> held = lockDisk(rig_->diskRecord(), *unmount, problem);
    ASSERT_NE(held, nullptr) << problem;
    EXPECT_EQ(problem, "");
    EXPECT_FALSE(rig_->partitionMounted());
    EXPECT_FALSE(othersCanClaim(rig_->disk()));
    // While held, the service itself cannot mount the partition again.
    ASSERT_TRUE(rig_->partitionPresent());
    std::string why;
    EXPECT_EQ(rig_->mountThroughService(why), "");
    EXPECT_NE(why.find("busy"), std::string::npos) << why;
    EXPECT_FALSE(rig_->partitionMounted());
    held.reset();
    EXPECT_TRUE(othersCanClaim(rig_->disk()));
    EXPECT_EQ(log_.text(), "");
}

TEST_P(UdisksLockTest, AFileOpenOnThePartitionFailsTheLockAndSaysWhy) {
    std::ofstream open(mountPoint_ + "/held.txt");
    ASSERT_TRUE(open.is_open());
    const auto unmount = unmounter();
    std::string problem;
    EXPECT_EQ(lockDisk(rig_->diskRecord(), *unmount, problem), nullptr);
    EXPECT_TRUE(rig_->partitionMounted());
    const std::string start = "volume lock of " + rig_->disk() + " failed: " +
                              rig_->partition() + " stays mounted on " + mountPoint_ + ": ";
    EXPECT_EQ(problem.substr(0, start.size()), start) << problem;
    EXPECT_NE(problem.find("busy"), std::string::npos) << problem;
    EXPECT_EQ(log_.text(), problem + "\n");
    open.close();
    // Once the file is closed the same lock goes through.
    const auto held = lockDisk(rig_->diskRecord(), *unmount, problem);
    EXPECT_NE(held, nullptr) << problem;
    EXPECT_FALSE(rig_->partitionMounted());
}

INSTANTIATE_TEST_SUITE_P(Paths, UdisksLockTest, ::testing::Values(true, false),
                         [](const auto& info) {
                             return std::string(info.param ? "DiskService" : "MountCalls");
                         });

}  // namespace
}  // namespace machine::linuxhost
