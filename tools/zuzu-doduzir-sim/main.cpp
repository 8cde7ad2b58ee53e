// The Zuzu Doduzir on a simulated PC: the program as it is, with simulated devices plugged in
// and pulled out at the times the command line gives (zuzu-doduzir-sim --help).
#include <QApplication>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "DebugLog.h"
#include "LaunchOptions.h"
#include "Launcher.h"
#include "ProgramVersion.h"
#include "SimDevices.h"

namespace {

void say(const std::string& line) { std::fprintf(stderr, "zuzu-doduzir-sim: %s\n", line.c_str()); }

}  // namespace

int main(int argc, char** argv) {
    zdsim::LaunchOptions options;
    const std::string error = zdsim::ParseLaunchOptions({argv + 1, argv + argc}, options);
    if (!error.empty() || options.help) {
        if (!error.empty()) say(error);
        std::fputs(zdsim::LaunchUsage().c_str(), error.empty() ? stdout : stderr);
        return error.empty() ? 0 : 2;
    }
    if (options.version) {
        std::fputs(zdversion::VersionText("zuzu-doduzir-sim").c_str(), stdout);
        return 0;
    }
    std::unique_ptr<zdsim::CDebugLog> log;
    if (!options.verbose) {
        const std::filesystem::path file = zdsim::DefaultImageFolder() / "zuzu-doduzir-sim.log";
        std::error_code ignored;
        std::filesystem::create_directories(file.parent_path(), ignored);
        log = zdsim::CDebugLog::Open(file);
        if (log) say("debug output in " + file.string());
    }
    // Qt's own options are not ours: it is given the program name only.
    int qtArgc = 1;
    QApplication qt(qtArgc, argv);
    const int exitCode = zdsim::RunLaunch(options, zdsim::DefaultImageFolder(), say);
    log.reset();  // after the SDK's last line
    return exitCode;
}
