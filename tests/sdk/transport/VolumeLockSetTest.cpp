// Taking a key's volumes offline: lock, dismount and unlock on the NT family, the current
// directory moved off the key and back, failures held until Release.
#include "TransportFixture.h"
#include "common/CaseName.h"
#include "sdk/core/ResultCodes.h"
#include "sdk/transport/VolumeLockSet.h"

namespace transporttest {
namespace {

class VolumeLockSetTest : public TransportTest {
protected:
    // A key with two volumes, E: and F:.
    void startWithTwoVolumes(MachineDescription d) {
        installPc(std::move(d));
        key = std::make_shared<SimKey>();
        KeyAttachment a = KeyAttachment::removable('E', key);
        a.volumes.push_back({'F', machine::sim::VolumeKind::RemovableDisk, std::make_shared<SimKey>()});
        keyId = stack().attachKey(a);
        ASSERT_NE(keyId, 0u);
        startSdk();
        fillRecord(record, keyId);
    }

    // The volume requests, as "E: lock", "E: dismount" ...
    std::vector<std::string> volumeRequests() {
        std::vector<std::string> out;
        for (const auto& r : requests()) {
            const std::string drive = r.path.substr(4);
            const char* what = r.code == machine::kFsctlLockVolume      ? "lock"
                               : r.code == machine::kFsctlDismountVolume ? "dismount"
                               : r.code == machine::kFsctlUnlockVolume   ? "unlock"
                                                                         : "other";
            out.push_back(drive + " " + what + (r.succeeded ? "" : " failed"));
        }
        return out;
    }
};

TEST_F(VolumeLockSetTest, AVolumeInUseStopsLockAllAfterTheOthersAreDone) {
    startWithTwoVolumes(Family::WinXP);
    ASSERT_NE(stack().holdVolumeOpen('F'), 0u);  // another program has F: open
    sdk::VolumeLockSet locks;
    EXPECT_FALSE(locks.LockAll(record));
    EXPECT_EQ(volumeRequests(), (std::vector<std::string>{"E: lock", "E: dismount", "E: unlock",
                                                          "F: lock failed"}));
    EXPECT_FALSE(locks.IsHeld(4));
    EXPECT_FALSE(locks.IsHeld(5));
    EXPECT_FALSE(stack().isLocked('E'));
    EXPECT_EQ(stack().openHandleCount(), 0u);

    uint32_t code = 0;
    EXPECT_EQ(locks.OpenAndLock(5, record, code), nullptr);
    EXPECT_EQ(code, sdk::kResultVolumeLockFailed);
    locks.Release();
}

struct WindowsFolderCase {
    friend void PrintTo(const WindowsFolderCase& c, std::ostream* out) {
        zdtest::printCase(c, out);
    }
    Family family;
    const char* windows;  // where the current directory goes while the key is locked
};

class CurrentDirectoryTest : public VolumeLockSetTest,
                             public ::testing::WithParamInterface<WindowsFolderCase> {};

TEST_P(CurrentDirectoryTest, LeavesTheKeyForTheLockAndComesBack) {
    const WindowsFolderCase& c = GetParam();
    startWithTwoVolumes(c.family);
    ASSERT_TRUE(stack().setCurrentDirectory("F:\\DOCS\\LETTERS"));
    sdk::VolumeLockSet locks;
    uint32_t code = 7;
    ASSERT_NE(locks.OpenAndLock(5, record, code), nullptr);
    EXPECT_EQ(code, sdk::kResultSuccess);
    EXPECT_EQ(stack().getCurrentDirectory(), c.windows);  // the lock needed it off F:
    EXPECT_TRUE(locks.Unlock(5));
    EXPECT_EQ(stack().getCurrentDirectory(), "F:\\DOCS\\LETTERS");

    EXPECT_TRUE(locks.LockAll(record));
    EXPECT_EQ(stack().getCurrentDirectory(), "F:\\DOCS\\LETTERS");
    locks.Release();
}

INSTANTIATE_TEST_SUITE_P(VolumeLockSet, CurrentDirectoryTest,
                         ::testing::Values(WindowsFolderCase{Family::WinXP, "C:\\WINDOWS"},
                                           WindowsFolderCase{Family::Win2000Sp4, "C:\\WINNT"}),
                         zdtest::CaseName());

// The process may have started in "f:\docs": the drive letter of a current directory is
// compared in either case, so the lock moves it off the key all the same.
TEST_F(VolumeLockSetTest, ALowerCaseCurrentDirectoryLeavesTheKeyToo) {
    MachineDescription d(Family::WinXP);
    d.storage.currentDirectory = "f:\\docs";
    startWithTwoVolumes(d);
    sdk::VolumeLockSet locks;
    uint32_t code = 7;
    ASSERT_NE(locks.OpenAndLock(5, record, code), nullptr);
    EXPECT_EQ(code, sdk::kResultSuccess);
    EXPECT_EQ(stack().getCurrentDirectory(), "C:\\WINDOWS");
    EXPECT_TRUE(locks.Unlock(5));
    EXPECT_EQ(stack().getCurrentDirectory(), "F:\\docs");  // back on the key
}

TEST_F(VolumeLockSetTest, AFailedLockPutsTheDirectoryBack) {
    startWithTwoVolumes(Family::WinXP);
    ASSERT_TRUE(stack().setCurrentDirectory("E:\\WORK"));
    stack().holdVolumeOpen('E');
    sdk::VolumeLockSet locks;
    EXPECT_FALSE(locks.LockAll(record));
    EXPECT_EQ(stack().getCurrentDirectory(), "E:\\WORK");
}

TEST_F(VolumeLockSetTest, AFailedDismountKeepsTheVolumeLockedUntilRelease) {
    startWithTwoVolumes(Family::WinXP);
    ASSERT_TRUE(stack().setCurrentDirectory("E:\\"));
    stack().failDismount('E');
    sdk::VolumeLockSet locks;
    EXPECT_FALSE(locks.LockVolume(4, record));
    EXPECT_TRUE(locks.IsHeld(4));
    EXPECT_TRUE(stack().isLocked('E'));
    locks.Release();
    EXPECT_FALSE(stack().isLocked('E'));
    EXPECT_EQ(stack().openHandleCount(), 0u);
    EXPECT_EQ(volumeRequests().back(), "E: unlock");
    EXPECT_EQ(stack().getCurrentDirectory(), "E:\\");  // not left in the Windows directory
}

TEST_F(VolumeLockSetTest, OnWindows98NoVolumeControlIsSent) {
    startWithTwoVolumes(Family::Win98SE);
    stack().holdVolumeOpen('F');
    sdk::VolumeLockSet locks;
    EXPECT_TRUE(locks.LockAll(record));
    EXPECT_TRUE(requests().empty());
    EXPECT_EQ(stack().openHandleCount(), 0u);
}

TEST_F(VolumeLockSetTest, AKeyWithoutDrivesLocksTrivially) {
    start(Family::WinXP);
    sdk::DeviceRecord driveless;
    sdk::VolumeLockSet locks;
    EXPECT_TRUE(locks.LockAll(driveless));
    EXPECT_FALSE(locks.Unlock(4));
    EXPECT_TRUE(requests().empty());
}

}  // namespace
}  // namespace transporttest
