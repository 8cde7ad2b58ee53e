// Whether the program runs from the key: its command line's first word against the key's drives.
#include <gtest/gtest.h>

#include "bootutility/job/KeyDrive.h"

namespace jobtest {
namespace {

using bootutility::job::FirstRoot;
using bootutility::job::ProgramRoot;
using bootutility::job::RunsFromKey;

struct ProgramCase {
    const char* commandLine;
    const char* currentDirectory;
    const char* root;
    bool fromKeyAtE;
};

class ProgramDrive : public ::testing::TestWithParam<ProgramCase> {};

TEST_P(ProgramDrive, RootOfTheFirstWordAgainstTheKeysDrives) {
    const ProgramCase& c = GetParam();
    EXPECT_EQ(ProgramRoot(c.commandLine, c.currentDirectory), c.root);
    EXPECT_EQ(RunsFromKey(ProgramRoot(c.commandLine, c.currentDirectory), "E:\\"), c.fromKeyAtE);
}

INSTANTIATE_TEST_SUITE_P(
    CommandLines, ProgramDrive,
    ::testing::Values(
        ProgramCase{"C:\\tools\\x.exe", "C:\\", "C:\\", false},
        ProgramCase{"E:\\ZuzuDoduzir.exe", "C:\\", "E:\\", true},
        // The quotes a path with blanks comes in would otherwise hide the drive.
        ProgramCase{"\"E:\\Zuzu Doduzir\\ZuzuDoduzir.exe\" /x", "C:\\", "E:\\", true},
        ProgramCase{"\"C:\\Program Files\\Zuzu Doduzir\\ZuzuDoduzir.exe\"", "E:\\", "C:\\", false},
        ProgramCase{"e:\\zd.exe", "C:\\", "e:\\", true},  // the drive letter as typed
        ProgramCase{"zd.exe", "E:\\tools", "E:\\", true},  // started from the current drive
        ProgramCase{"\\tools\\zd.exe", "E:\\", "E:\\", true},
        ProgramCase{"\\\\server\\share\\zd.exe", "E:\\", "\\", false},
        ProgramCase{"", "C:\\", "C:\\", false}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

TEST(ProgramDrive, EveryDriveOfTheKeyCountsAndTheFirstIsItsVolume) {
    EXPECT_TRUE(RunsFromKey("F:\\", "E:\\F:\\"));
    EXPECT_FALSE(RunsFromKey("G:\\", "E:\\F:\\"));
    EXPECT_FALSE(RunsFromKey("E:\\", ""));
    EXPECT_FALSE(RunsFromKey("E:", "E:\\"));
    EXPECT_EQ(FirstRoot("E:\\F:\\"), "E:\\");
    EXPECT_EQ(FirstRoot(""), "");
}

}  // namespace
}  // namespace jobtest
