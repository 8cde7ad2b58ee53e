// A key formatted by datakite-format starts in a PC (QEMU, SeaBIOS, the image as a USB stick):
// the master boot record's loader finds the active partition and starts the built-in boot
// sector, whose loader says "Invalid system disk" on the empty volume and, once the test has put
// a stand-in IO.SYS (and the MSDOS.SYS beside it) in the root directory, starts that file, which
// checks what it was handed and shows its marker.
#include <gtest/gtest.h>

#include <fstream>

#include "ToolTestSupport.h"
#include "boot/harness/QemuMachine.h"

namespace dktest {
namespace {

std::string bootScreen(const std::filesystem::path& image, const std::string& text) {
    zdtest::QemuMachine pc({.image = image});
    EXPECT_TRUE(pc.running()) << pc.error();
    EXPECT_TRUE(pc.waitForText(text, zdtest::kBootTimeout))
        << "waiting for \"" << text << "\"; the screen:\n" << pc.screen() << "\n" << pc.log();
    return pc.screen();
}

::testing::AssertionResult copyIn(const std::filesystem::path& image,
                                  const std::filesystem::path& file, const std::string& name) {
    const auto run = Mtools(image, "mcopy", {file.string(), "::" + name});
    if (run.exitCode == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "mcopy " << name << ": " << run.output;
}

TEST(DatakiteFormatBoot, BuiltInLoadersStartIoSys) {
    ZD_SKIP_WITHOUT_QEMU();
    ScratchFolder folder;
    const auto image = folder / "key.img";
    const auto run = RunDatakiteFormat(
        {"--image", image.string(), "--size", "64M", "--active", "--label", "BOOTTEST"});
    ASSERT_EQ(run.exitCode, 0) << run.output;

    const std::string empty = bootScreen(image, "Replace the disk, and then press any key");
    EXPECT_NE(empty.find("Invalid system disk"), std::string::npos) << empty;

    const std::filesystem::path ioSys = std::string(ZD_BOOT_FIXTURES) + "/iosys.bin";
    ASSERT_TRUE(std::filesystem::exists(ioSys)) << ioSys;
    const auto msdosSys = folder / "msdos.sys";
    std::ofstream(msdosSys) << "[Options]\r\n";
    ASSERT_TRUE(copyIn(image, ioSys, "IO.SYS"));
    ASSERT_TRUE(copyIn(image, msdosSys, "MSDOS.SYS"));
    const FsckResult fsck = CheckPartition(image);
    EXPECT_TRUE(fsck.remarks.empty()) << fsck.output;

    const std::string started = bootScreen(image, "IO.SYS FIXTURE OK");
    EXPECT_EQ(started.find("Invalid system disk"), std::string::npos) << started;
}

}  // namespace
}  // namespace dktest
