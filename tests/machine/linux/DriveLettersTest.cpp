// Drive letters of USB disks, and paths of the Linux tree as drive paths.
#include <gtest/gtest.h>

#include "machine/linux/DriveLetters.h"
#include "machine/linux/DrivePaths.h"
#include "machine/linux/MountTable.h"

namespace machine::linuxhost {
namespace {

// The mask has one bit per letter, with bit 0 for A. It starts with only C's bit 2 set, yet the
// first assign gives E. Releasing a disk returns its letter and frees it, and the next assign
// takes the lowest free letter again.
TEST(DriveLettersTest, KeysTakeTheLowestFreeLetterFromEAndKeepItWhilePlugged) {
    DriveLetters letters;
    EXPECT_EQ(letters.mask(), 1u << 2);  // C: alone
    EXPECT_EQ(letters.assign("sdb"), 'E');
    EXPECT_EQ(letters.assign("sdc"), 'F');
    EXPECT_EQ(letters.assign("sdb"), 'E');  // asked again: the same
    EXPECT_EQ(letters.release("sdb"), 'E');
    EXPECT_EQ(letters.letterOf("sdc"), 'F');  // the other keeps its letter
    EXPECT_EQ(letters.assign("sdd"), 'E');    // the freed letter is taken again
    EXPECT_EQ(letters.diskAt('E'), "sdd");
    // sdd now holds E and sdc holds F, so the mask is 4 + 16 + 32.
    EXPECT_EQ(letters.mask(), 1u << 2 | 1u << 4 | 1u << 5);
    // Releasing a disk that never got a letter gives nullopt.
    EXPECT_EQ(letters.release("sdx"), std::nullopt);
}

TEST(DriveLettersTest, NoLetterPastZ) {
    DriveLetters letters;
    // Each of the 22 letters E through Z goes in turn to a distinct disk name.
    for (char c = 'E'; c <= 'Z'; ++c) EXPECT_EQ(letters.assign(std::string("d") + c), c);
    // Once Z is taken there is no further letter, so assign reports nullopt instead of reusing a
    // letter.
    EXPECT_EQ(letters.assign("one-more"), std::nullopt);
    // 0x4 for C, plus bits 4 through 25 for E through Z, gives 0x3FFFFF4.
    EXPECT_EQ(letters.mask(), 0x3FFFFF4u);  // C and E-Z
}

TEST(DrivePathsTest, PathsOnAKeyMountLieOnItsDriveEverythingElseOnC) {
    // One mount lies inside the other, so a path under the inner mount matches both prefixes.
    const std::vector<KeyMount> keys = {{"/media/user/KEY", 'E'}, {"/media/user/KEY/inner", 'F'}};
    struct Case {
        const char* path;
        const char* drive;
    };
    const Case cases[] = {
        {"/usr/bin/zuzu-doduzir", "C:\\usr\\bin\\zuzu-doduzir"},
        {"/", "C:\\"},
        {"/media/user/KEY/app/zuzu-doduzir", "E:\\app\\zuzu-doduzir"},
        {"/media/user/KEY", "E:\\"},
        {"/media/user/KEY/inner/x", "F:\\x"},       // the innermost mount wins
        {"/media/user/KEYRING/x", "C:\\media\\user\\KEYRING\\x"},  // a prefix is no mount
    };
    // Each case is checked in both directions, so toDrivePath and fromDrivePath must undo each
    // other exactly on these paths.
    for (const Case& c : cases) {
        EXPECT_EQ(toDrivePath(c.path, keys), c.drive) << c.path;
        EXPECT_EQ(fromDrivePath(c.drive, keys), c.path) << c.drive;
    }
    // A letter that no key mount carries, and a string with no drive at all, both map back to the
    // empty string.
    EXPECT_EQ(fromDrivePath("G:\\x", keys), "");
    EXPECT_EQ(fromDrivePath("nowhere", keys), "");
}

TEST(MountTableTest, ReadsDeviceNumbersMountPointsAndTypes) {
    const std::string text =
        "22 1 8:2 / / rw,relatime shared:1 - ext4 /dev/sda2 rw,errors=remount-ro\n"
        "61 22 8:17 / /media/user/MY\\040KEY rw,nosuid shared:33 master:1 - vfat /dev/sdb1 rw\n"
        "62 22 0:5 / /dev rw - devtmpfs udev rw\n"
        "garbage line\n"
        "63 22 x:y / /broken rw - ext4 /dev/x rw\n";
    // The garbage line and the line with non-numeric device numbers are dropped, leaving three
    // entries in input order.
    const auto mounts = parseMountInfo(text);
    ASSERT_EQ(mounts.size(), 3u);
    EXPECT_EQ(mounts[0].major, 8u);
    EXPECT_EQ(mounts[0].minor, 2u);
    EXPECT_EQ(mounts[0].mountPoint, "/");
    EXPECT_EQ(mounts[0].fileSystem, "ext4");
    EXPECT_EQ(mounts[1].minor, 17u);
    EXPECT_EQ(mounts[1].mountPoint, "/media/user/MY KEY");  // optional fields skipped, \040 undone
    EXPECT_EQ(mounts[1].fileSystem, "vfat");
    EXPECT_EQ(mounts[1].source, "/dev/sdb1");
    EXPECT_EQ(mounts[2].fileSystem, "devtmpfs");
}

}  // namespace
}  // namespace machine::linuxhost
