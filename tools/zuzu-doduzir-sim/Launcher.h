#pragma once
// One launch: the simulated PC of the options' family, its devices plugged in and pulled out on
// their schedule, and the program's own start-up running its window to the end (driven through
// a session by the screenshot mode when asked). A QApplication must exist.
#include <filesystem>
#include <functional>
#include <string>

#include "LaunchOptions.h"

namespace zdsim {

using Reporter = std::function<void(const std::string& line)>;

// The program's exit code; 1 when a device cannot be made or the screenshots were not all
// taken. Keys without an image of their own get theirs in imageFolder.
int RunLaunch(const LaunchOptions& options, const std::filesystem::path& imageFolder,
              const Reporter& say);

}  // namespace zdsim
