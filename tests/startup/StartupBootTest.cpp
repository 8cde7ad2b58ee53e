// Start-up keys formatted by our engine, booted in a PC (QEMU with SeaBIOS) from USB and IDE:
// they reach the prompt and DIR shows the label; without QORBIO.COM the boot record says so.
// Each key passes fsck.fat before it boots.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "common/ScratchFolder.h"
#include "StartupKey.h"
#include "boot/harness/QemuMachine.h"

namespace startup_test {
namespace {

using zdtest::ScratchFolder;

using namespace std::chrono_literals;
using zdtest::BootDevice;
using zdtest::QemuMachine;

// Any device other than UsbStorage prints as "Ide"; the suffix is used both by PrintTo and by the
// generated test names.
const char* deviceName(BootDevice device) {
    return device == BootDevice::UsbStorage ? "Usb" : "Ide";
}

// Boots the key and waits for `text`; the machine stays up for more.
std::unique_ptr<QemuMachine> bootUntil(const StartupKey& key, BootDevice device,
                                       const std::string& text) {
    // Timing starts before the machine is created, so the recorded time includes starting QEMU.
    const auto started = std::chrono::steady_clock::now();
    auto pc = std::make_unique<QemuMachine>(zdtest::QemuOptions{.image = key.file(),
                                                                .device = device});
    // EXPECT rather than ASSERT, since gtest's ASSERT needs a void function; the wait below still
    // runs and its message shows the screen.
    EXPECT_TRUE(pc->running()) << pc->error();
    const bool shown = pc->waitForText(text, zdtest::kBootTimeout);
    EXPECT_TRUE(shown) << "waiting for \"" << text << "\"; the screen:\n"
                       << pc->screen() << "\n" << pc->error();
    // RecordProperty stores the time in the test's report whether or not the text appeared.
    const auto seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    ::testing::Test::RecordProperty("boot", (shown ? "shown after " : "not shown after ") +
                                                std::to_string(seconds) + " s");
    // The machine is returned still running so that the caller can type into it.
    return pc;
}

struct BootCase {
    KeyCase key;
    BootDevice device;
};

// Found by gtest through argument lookup, so failure messages name the parameter as key name plus
// device.
void PrintTo(const BootCase& c, std::ostream* os) { *os << c.key.name << deviceName(c.device); }

// Five keys on two devices give ten cases.
std::vector<BootCase> bootCases() {
    std::vector<BootCase> cases;
    for (const KeyCase& key : {key64MiB(), key8MiB(), key32MiB6x32(), key256MiB(), key512MiB()}) {
        for (BootDevice device : {BootDevice::UsbStorage, BootDevice::IdeDisk}) {
            cases.push_back({key, device});
        }
    }
    return cases;
}

class StartupBoot : public ::testing::TestWithParam<BootCase> {};

TEST_P(StartupBoot, ReachesThePromptAndDirShowsTheLabel) {
    ZD_SKIP_WITHOUT_QEMU();
    const auto& [c, device] = GetParam();
    // Declared before the key and the machine, so it is destroyed after both of them.
    ScratchFolder folder;
    StartupKey key(folder / "key.img", c);
    ASSERT_TRUE(key.build());

    auto pc = bootUntil(key, device, "C:\\>");
    ASSERT_TRUE(pc->running());
    ASSERT_TRUE(pc->type("dir\n")) << pc->error();
    // The newlines on both sides make the whole line match, so a label that only begins with
    // kLabel does not pass.
    const std::string line = "\n Volume in drive C is " + kLabel + "\n";
    EXPECT_TRUE(pc->waitForText(line, 30s)) << "no label line after DIR:\n" << pc->screen();
}

INSTANTIATE_TEST_SUITE_P(Keys, StartupBoot, ::testing::ValuesIn(bootCases()),
                         [](const auto& info) {
                             return std::string(info.param.key.name) +
                                    deviceName(info.param.device);
                         });

class StartupBootWithoutLoader : public ::testing::TestWithParam<BootCase> {};

TEST_P(StartupBootWithoutLoader, SaysNonSystemDisk) {
    ZD_SKIP_WITHOUT_QEMU();
    const auto& [c, device] = GetParam();
    ScratchFolder folder;
    StartupKey key(folder / "key.img", c);
    // Only this test passes a name to build; the screen it waits for is the boot record's
    // non-system-disk message.
    ASSERT_TRUE(key.build("QORBIO.COM"));
    auto pc = bootUntil(key, device,
                        "Non-System disk or disk error\nReplace and press any key when ready");
    // Also fails a boot that showed the message but still reached the prompt.
    EXPECT_EQ(pc->screen().find("C:\\>"), std::string::npos) << pc->screen();
}

// Only the 64 MiB key is tried here, once on each device.
INSTANTIATE_TEST_SUITE_P(Keys, StartupBootWithoutLoader,
                         ::testing::Values(BootCase{key64MiB(), BootDevice::UsbStorage},
                                           BootCase{key64MiB(), BootDevice::IdeDisk}),
                         [](const auto& info) {
                             return std::string(info.param.key.name) +
                                    deviceName(info.param.device);
                         });

}  // namespace
}  // namespace startup_test
