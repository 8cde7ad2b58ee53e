// Drives, device files with access and share modes, volume locks, directories.
#include "StorageStackFixture.h"

namespace storagetest {
namespace {

// Each test builds its own machine.
class VolumeAccessTest : public StorageStackTest {};

TEST_F(VolumeAccessTest, DrivesAndTheirTypes) {
    build(Family::WinXP);
    // One attachment carries two volumes, so both letters share one id.
    KeyAttachment a = KeyAttachment::removable('E', std::make_shared<SimKey>());
    a.volumes.push_back({'F', VolumeKind::CdRom, std::make_shared<SimKey>()});
    const AttachedKeyId id = stack().attachKey(a);
    ASSERT_NE(id, 0u);
    // Bits 2, 4 and 5 are C, E and F.
    EXPECT_EQ(stack().getLogicalDrives(), 1u << 2 | 1u << 4 | 1u << 5);
    char buffer[32];
    // Three "X:\" strings with their terminators make 12 characters, and the final empty string's
    // NUL is not counted.
    EXPECT_EQ(stack().getLogicalDriveStrings(sizeof buffer, buffer), 12u);
    EXPECT_EQ(std::string(buffer, 13), std::string("C:\\\0E:\\\0F:\\\0\0", 13));
    EXPECT_EQ(stack().getLogicalDriveStrings(12, buffer), 13u);  // too short: the size needed
    EXPECT_EQ(stack().getDriveType("C:\\"), kDriveFixed);
    EXPECT_EQ(stack().getDriveType("E:\\"), kDriveRemovable);
    EXPECT_EQ(stack().getDriveType("f:"), kDriveCdRom);
    EXPECT_EQ(stack().getDriveType("G:\\"), kDriveNoRootDir);
    // A path below the root is not a root, so it gets no drive type.
    EXPECT_EQ(stack().getDriveType("E:\\DIR"), kDriveNoRootDir);
    EXPECT_EQ(stack().driveLettersOf(id), (std::vector<char>{'E', 'F'}));

    EXPECT_TRUE(stack().detachKey(id));
    EXPECT_EQ(stack().getLogicalDrives(), 1u << 2);
    // A second detach of the same id fails.
    EXPECT_FALSE(stack().detachKey(id));
}

TEST_F(VolumeAccessTest, AttachRefusesTakenOrInvalidLetters) {
    build(Family::WinXP);
    EXPECT_NE(attach('E'), 0u);
    // E is already taken, C is the system drive, '1' is not a letter, and a null key is refused.
    EXPECT_EQ(attach('E'), 0u);
    EXPECT_EQ(attach('C'), 0u);
    EXPECT_EQ(attach('1'), 0u);
    EXPECT_EQ(stack().attachKey(KeyAttachment::removable('H', nullptr)), 0u);
    KeyAttachment twice = KeyAttachment::removable('J', std::make_shared<SimKey>());
    // 'J' and 'j' name the same letter, so the whole attachment is refused.
    twice.volumes.push_back({'j', VolumeKind::CdRom, std::make_shared<SimKey>()});
    EXPECT_EQ(stack().attachKey(twice), 0u);
    EXPECT_EQ(stack().getDriveType("J:\\"), kDriveNoRootDir);  // nothing half-attached
}

TEST_F(VolumeAccessTest, EachFamilyNamesItsVolumesItsOwnWay) {
    const std::pair<Family, const char*> cases[] = {
        {Family::WinXP, "\\\\.\\E:"}, {Family::Win2000Sp1, "\\\\.\\E:"},
        {Family::Win98, "\\\\.\\UFDSTOR0"}, {Family::Win98SE, "\\\\.\\UFDSTOR0"},
        {Family::WinMe, "00:00"}, {Family::NT4, "\\\\.\\E:"}, {Family::Win95, ""},
    };
    // build replaces the machine, so each family gets a fresh one with the key attached at E:, and
    // Win95 expects an empty path.
    for (const auto& [family, path] : cases) {
        build(family);
        EXPECT_EQ(stack().devicePathOf(attach('E')), path) << familyInfo(family).name;
    }
}

TEST_F(VolumeAccessTest, ShareModesDecideWhoMayOpen) {
    build(Family::WinXP);
    attach('E');
    // This reader shares reading only, so any open that asks for write access clashes with it.
    const uint32_t reader = stack().holdVolumeOpen('E', kGenericRead, kFileShareRead);
    ASSERT_NE(reader, 0u);
    EXPECT_EQ(open("\\\\.\\E:"), kInvalidHandle);  // the reader does not share writing
    EXPECT_EQ(getLastError(), kErrorSharingViolation);
    // Read access with full sharing fits alongside the reader.
    const Handle h = open("\\\\.\\E:", kGenericRead, kShareAll);
    EXPECT_NE(h, kInvalidHandle);
    stack().releaseVolumeHold(reader);
    EXPECT_EQ(open("\\\\.\\e:", kReadWrite, kFileShareWrite), kInvalidHandle);  // h reads
    // h shares writing and w shares reading, so each fits the other.
    const Handle w = open("\\\\.\\E:", kReadWrite, kFileShareRead);  // h only reads: fine
    EXPECT_NE(w, kInvalidHandle);
    EXPECT_EQ(open("\\\\.\\C:", kReadWrite, kFileShareRead), kInvalidHandle);  // the system writes C:
    EXPECT_EQ(getLastError(), kErrorSharingViolation);
    EXPECT_EQ(open("\\\\.\\Q:"), kInvalidHandle);
    EXPECT_EQ(getLastError(), kErrorFileNotFound);
    // A creation disposition of 2 is refused for a volume.
    EXPECT_EQ(stack().createFile("\\\\.\\E:", kReadWrite, kShareAll, 2, 0), kInvalidHandle);
    EXPECT_TRUE(stack().closeHandle(h));
    EXPECT_TRUE(stack().closeHandle(w));
    // Closing an already closed handle fails as invalid.
    EXPECT_FALSE(stack().closeHandle(w));
    EXPECT_EQ(getLastError(), kErrorInvalidHandle);
}

// Locking needs sole use of the volume: another holder, a second handle of ours or a current
// directory on E: each block it. Once it is locked, opens, holds, directory changes and volume
// queries are refused until unlock.
TEST_F(VolumeAccessTest, AVolumeHeldOpenElsewhereOpensButDoesNotLock) {
    build(Family::WinXP);
    attach('E');
    const uint32_t other = stack().holdVolumeOpen('E');
    const Handle h = open("\\\\.\\E:");
    ASSERT_NE(h, kInvalidHandle);
    EXPECT_EQ(fsctl(h, kFsctlLockVolume), kErrorAccessDenied);
    stack().releaseVolumeHold(other);
    // second is still open while the lock is tried.
    const Handle second = open("\\\\.\\E:");
    EXPECT_EQ(fsctl(h, kFsctlLockVolume), kErrorAccessDenied);  // our own second handle too
    stack().closeHandle(second);
    ASSERT_TRUE(stack().setCurrentDirectory("E:\\WORK"));
    EXPECT_EQ(fsctl(h, kFsctlLockVolume), kErrorAccessDenied);  // so does our current directory
    ASSERT_TRUE(stack().setCurrentDirectory("C:\\"));

    // With the current directory back on C: nothing else uses E:, so the lock succeeds.
    EXPECT_EQ(fsctl(h, kFsctlLockVolume), 0u);
    EXPECT_TRUE(stack().isLocked('E'));
    EXPECT_EQ(fsctl(h, kFsctlLockVolume), kErrorAccessDenied);  // locked already
    EXPECT_EQ(open("\\\\.\\E:"), kInvalidHandle);
    EXPECT_EQ(getLastError(), kErrorAccessDenied);
    EXPECT_EQ(stack().holdVolumeOpen('E'), 0u);
    EXPECT_FALSE(stack().setCurrentDirectory("E:\\"));
    VolumeInformation info;
    EXPECT_FALSE(stack().getVolumeInformation("E:\\", info));
    // Dismounting is allowed while this handle holds the lock.
    EXPECT_EQ(fsctl(h, kFsctlDismountVolume), 0u);
    EXPECT_EQ(fsctl(h, kFsctlUnlockVolume), 0u);
    // Unlocking twice fails as not locked.
    EXPECT_EQ(fsctl(h, kFsctlUnlockVolume), kErrorNotLocked);
    EXPECT_FALSE(stack().isLocked('E'));

    EXPECT_EQ(fsctl(h, kFsctlLockVolume), 0u);
    stack().closeHandle(h);  // closing the handle lets go of its lock
    EXPECT_FALSE(stack().isLocked('E'));
}

TEST_F(VolumeAccessTest, TheSystemVolumeNeverLocks) {
    build(Family::WinXP);
    const Handle c = open("\\\\.\\C:");
    ASSERT_NE(c, kInvalidHandle);
    // The system volume refuses lock and dismount, reports not locked, and does not take a
    // pass-through.
    EXPECT_EQ(fsctl(c, kFsctlLockVolume), kErrorAccessDenied);
    EXPECT_EQ(fsctl(c, kFsctlDismountVolume), kErrorAccessDenied);
    EXPECT_EQ(fsctl(c, kFsctlUnlockVolume), kErrorNotLocked);
    Bytes block = passThroughBlock(read10(0, 1), 0, 1, 80);
    EXPECT_EQ(control(c, kIoctlScsiPassThrough, block, 44, 80), kErrorInvalidFunction);
    stack().closeHandle(c);
}

TEST_F(VolumeAccessTest, WithoutRightsVolumesOpenOnlyForQueries) {
    MachineDescription d(Family::Win2000Sp4);
    // With rawVolumeOpenAllowed false, volumes open only with access 0, unless they go through
    // createFilePrivileged.
    d.storage.rawVolumeOpenAllowed = false;
    build(d);
    attach('E');
    EXPECT_EQ(open("\\\\.\\C:"), kInvalidHandle);
    EXPECT_EQ(getLastError(), kErrorAccessDenied);
    // Even read access is refused.
    EXPECT_EQ(open("\\\\.\\E:", kGenericRead), kInvalidHandle);
    const Handle query = open("\\\\.\\E:", 0);
    EXPECT_NE(query, kInvalidHandle);
    const Handle privileged = stack().createFilePrivileged("\\\\.\\E:", kReadWrite, kShareAll);
    EXPECT_NE(privileged, kInvalidHandle);
    // A pass-through needs read and write access on the handle.
    Bytes block = passThroughBlock(read10(0, 1), 0, 1, 80);
    EXPECT_EQ(control(query, kIoctlScsiPassThrough, block, 44, 80), kErrorAccessDenied);
    EXPECT_EQ(control(privileged, kIoctlScsiPassThrough, block, 44, 80), 0u);
    EXPECT_EQ(pc->createDeviceOpenService(), nullptr);  // not installed on this PC
}

TEST_F(VolumeAccessTest, AHandleOfADetachedKeyNeverReachesTheNextKeyAtItsLetter) {
    build(Family::WinXP);
    const AttachedKeyId first = attach('E');
    auto firstKey = key;
    const Handle h = open("\\\\.\\E:");
    // After the detach a new key takes E:, and the old handle must still fail rather than reach
    // it.
    stack().detachKey(first);
    attach('E');
    Bytes block = passThroughBlock(read10(0, 1), 0, 1, 80);
    EXPECT_EQ(control(h, kIoctlScsiPassThrough, block, 44, 80), kErrorDeviceNotConnected);
    EXPECT_EQ(fsctl(h, kFsctlLockVolume), kErrorDeviceNotConnected);
    // Neither key received a command.
    EXPECT_EQ(key->commandCount(), 0u);
    EXPECT_EQ(firstKey->commandCount(), 0u);
    // The stale handle still closes.
    EXPECT_TRUE(stack().closeHandle(h));
}

TEST_F(VolumeAccessTest, DirectoriesOfEachFamily) {
    const std::tuple<Family, const char*, const char*> cases[] = {
        {Family::Win98, "C:\\WINDOWS", "C:\\WINDOWS\\SYSTEM"},
        {Family::WinMe, "C:\\WINDOWS", "C:\\WINDOWS\\SYSTEM"},
        {Family::NT4, "C:\\WINNT", "C:\\WINNT\\system32"},
        {Family::Win2000Sp2, "C:\\WINNT", "C:\\WINNT\\system32"},
        {Family::WinXP, "C:\\WINDOWS", "C:\\WINDOWS\\system32"},
    };
    for (const auto& [family, windows, system] : cases) {
        build(family);
        EXPECT_EQ(stack().getWindowsDirectory(), windows);
        EXPECT_EQ(stack().getSystemDirectory(), system);
        // Every family starts in C:\.
        EXPECT_EQ(stack().getCurrentDirectory(), "C:\\");
    }
    // This attaches to the machine from the last case, XP.
    attach('E');
    EXPECT_TRUE(stack().setCurrentDirectory("e:\\Docs"));
    // The drive letter is upper-cased while the rest keeps its case.
    EXPECT_EQ(stack().getCurrentDirectory(), "E:\\Docs");
    EXPECT_FALSE(stack().setCurrentDirectory("G:\\"));
    EXPECT_EQ(getLastError(), kErrorPathNotFound);
    // A relative path is refused and the current directory stays as it was.
    EXPECT_FALSE(stack().setCurrentDirectory("Docs"));
    EXPECT_EQ(stack().getCurrentDirectory(), "E:\\Docs");
}

}  // namespace
}  // namespace storagetest
