// The launcher's devices on a simulated PC: images that keep what was written to them, a fresh
// image with a volume the system can size, and plug-ins and removals in time order on a thread
// that a stop wakes at once.
#include <gtest/gtest.h>

#include <fstream>
#include <mutex>

#include "LaunchOptions.h"
#include "PlugSchedule.h"
#include "SimDevices.h"
#include "common/HostTool.h"
#include "machine/Machine.h"
#include "machine/sim/SimMachine.h"
#include "machine/sim/storage/SimStorageStack.h"
#include "os/Clock.h"
#include "os/Process.h"

namespace {

namespace fs = std::filesystem;
using zdsim::DeviceSpec;
using zdsim::LaunchOptions;

// Each test gets its own folder in the temp directory, named with the process id and emptied
// before and after, so no image survives into the next test.
class SimDevicesTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder = fs::temp_directory_path() / ("zd-sim-devices-" + std::to_string(os::processId()));
        fs::remove_all(folder);
    }
    void TearDown() override {
        // Resets the current machine to none so the next test starts without one.
        machine::setCurrent(nullptr);
        fs::remove_all(folder);
    }
    // Both checks are non-fatal, so a failure is reported and the caller still gets whatever
    // devices were prepared.
    std::vector<zdsim::PreparedDevice> prepare(std::vector<std::string> args) {
        LaunchOptions o;
        EXPECT_EQ(zdsim::ParseLaunchOptions(args, o), "");
        std::vector<zdsim::PreparedDevice> devices;
        EXPECT_EQ(zdsim::PrepareDevices(o.devices, folder, devices), "");
        return devices;
    }

    fs::path folder;
};

// Image names follow device position: the first key gets datakite.img, the memory key none, the
// third device datakite-3.img; the 16M key's file is 16 << 20 bytes.
TEST_F(SimDevicesTest, KeysGetImagesInTheFolderAndAFreshOneAVolume) {
    const auto devices =
        prepare({"--key=size=16M", "--key=size=16M,memory", "--key=size=4M", "--mouse"});
    ASSERT_EQ(devices.size(), 4u);
    EXPECT_EQ(devices[0].image, folder / "datakite.img");
    EXPECT_TRUE(devices[1].image.empty());
    EXPECT_EQ(devices[2].image, folder / "datakite-3.img");
    EXPECT_EQ(fs::file_size(devices[0].image), 16u << 20);
    EXPECT_NE(devices[2].description.find("blank"), std::string::npos)
        << "too small for the factory's FAT16";
    EXPECT_EQ(devices[3].key, nullptr);
    EXPECT_NE(devices[3].hid, nullptr);
    // fsck.fat -n only checks and writes nothing; the skip comes after the checks above have
    // already run.
    if (zdtest::findHostTool("fsck.fat").empty()) GTEST_SKIP() << "fsck.fat is not installed";
    const auto fsck = zdtest::runHostTool({"fsck.fat", "-n", devices[0].image.string()});
    EXPECT_EQ(fsck.exitCode, 0) << fsck.output;
}

TEST_F(SimDevicesTest, AnExistingImageKeepsWhatWasWrittenToIt) {
    fs::create_directories(folder);
    const fs::path image = folder / "mine.img";
    {
        std::ofstream out(image, std::ios::binary);
        out << "written before";
    }
    // The file holds only 14 bytes; preparing extends it to the key's 1M without overwriting its
    // start, so sector 0 still begins with them.
    const auto devices = prepare({"--key=size=1M,image=" + image.string()});
    ASSERT_EQ(devices.size(), 1u);
    std::vector<uint8_t> sector(512);
    ASSERT_TRUE(devices[0].key->storage()->read(0, sector));
    EXPECT_EQ(std::string(sector.begin(), sector.begin() + 14), "written before");
    EXPECT_EQ(fs::file_size(image), 1u << 20) << "made as long as the key";
}

// Expected order: the first key plugs in at 0.5, the stick at 1, the key is pulled at 2, and the
// third key's 80000 lies far past the 10-second poll, so Stop has to cut its wait.
TEST_F(SimDevicesTest, TheScheduleFollowsTheTimesAndAStopEndsItsWait) {
    auto pc = machine::sim::SimMachine::install(machine::sim::Family::WinXP);
    // Scaled milliseconds: the test clock runs at 1/100.
    auto devices = prepare({"--key=memory,size=1M,at=0.5,unplug=2", "--stick=at=1,letter=G",
                            "--key=memory,size=1M,at=80000"});
    std::mutex mutex;
    std::vector<std::string> lines;
    zdsim::CPlugSchedule schedule(*pc, std::move(devices), [&](const std::string& line) {
        std::lock_guard lock(mutex);
        lines.push_back(line);
    });
    schedule.Start();
    // Polls every 10 ms under the mutex until three lines have arrived or 10000 ticks have passed.
    const uint64_t end = os::tickCount64() + 10000;
    for (;;) {
        {
            std::lock_guard lock(mutex);
            if (lines.size() >= 3 || os::tickCount64() > end) break;
        }
        os::sleepMs(10);
    }
    const uint64_t stopAt = os::tickCount64();
    schedule.Stop();
    EXPECT_LT(os::tickCount64() - stopAt, 1000u) << "the last key's wait is cut short";
    std::lock_guard lock(mutex);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].rfind("plugged in Qor Datakite", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find(" at E:"), std::string::npos) << lines[0];
    EXPECT_EQ(lines[1].rfind("plugged in another maker's stick", 0), 0u) << lines[1];
    EXPECT_EQ(lines[2].rfind("pulled out Qor Datakite", 0), 0u) << lines[2];
    // Drive letters are bits counted from A, so E is bit 4 and G is bit 6.
    const uint32_t drives = pc->storageStack().getLogicalDrives();
    EXPECT_EQ(drives & 1u << ('E' - 'A'), 0u) << "the key is gone";
    EXPECT_NE(drives & 1u << ('G' - 'A'), 0u) << "the stick stays";
}

}  // namespace
