// A whole launch as the README's run command makes it, in screenshot mode on the offscreen
// platform: the window comes up, the default key appears, Start formats it, every picture is
// saved and the key's image is a sound start-up disk with the label typed.
#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>

#include "KeyImage.h"
#include "LaunchOptions.h"
#include "Launcher.h"
#include "os/Process.h"
#include "skinlib/QtTestApp.h"

namespace {

namespace fs = std::filesystem;

const auto* const qtApp = ::testing::AddGlobalTestEnvironment(new QtTestApp);

TEST(LaunchTest, TheDefaultKeyIsFormattedAndEveryPictureSaved) {
    const fs::path folder =
        fs::temp_directory_path() / ("zd-launch-" + std::to_string(os::processId()));
    fs::remove_all(folder);
    zdsim::LaunchOptions options;
    ASSERT_EQ(zdsim::ParseLaunchOptions({"--screenshots", (folder / "shots").string()}, options),
              "");
    std::vector<std::string> lines;
    std::mutex mutex;
    const int code = zdsim::RunLaunch(options, folder, [&](const std::string& line) {
        std::lock_guard lock(mutex);
        lines.push_back(line);
    });
    EXPECT_EQ(code, 0) << testing::PrintToString(lines);
    for (const char* name :
         {"main-no-key.png", "main-with-key.png", "about.png", "warning.png", "main-formatting.png",
          "format-complete.png", "main-after-format.png"}) {
        const fs::path shot = folder / "shots" / name;
        EXPECT_TRUE(fs::exists(shot) && fs::file_size(shot) > 1000) << name;
    }
    if (jobtest::haveFatTools()) {
        const jobtest::KeyImage image(folder / "datakite.img");
        EXPECT_TRUE(image.fsckAccepts("DATAKITE"));
        EXPECT_EQ(image.mtoolsLabel(), "DATAKITE");
        const auto entries = image.rootEntries();
        ASSERT_FALSE(entries.empty());
        EXPECT_EQ(entries[0].name, "QORBIO  COM");
    }
    fs::remove_all(folder);
}

}  // namespace
