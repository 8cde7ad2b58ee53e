// The Zuzu Doduzir on a simulated PC: the program as it is, with simulated devices plugged in
// and pulled out at the times the command line gives (zuzu-doduzir-sim --help).
#include <QApplication>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "DebugLog.h"
#include "LaunchOptions.h"
#include "PlugSchedule.h"
#include "ScreenshotDirector.h"
#include "SimDevices.h"
#include "bootutility/ui/FormatterApp.h"
#include "machine/sim/SimMachine.h"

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
    std::unique_ptr<zdsim::CDebugLog> log;
    if (!options.verbose) {
        const std::filesystem::path file = zdsim::DefaultImageFolder() / "zuzu-doduzir-sim.log";
        std::error_code ignored;
        std::filesystem::create_directories(file.parent_path(), ignored);
        log = zdsim::CDebugLog::Open(file);
        if (log) say("debug output in " + file.string());
    }
    std::vector<zdsim::PreparedDevice> devices;
    if (const std::string e =
            zdsim::PrepareDevices(options.devices, zdsim::DefaultImageFolder(), devices);
        !e.empty()) {
        say(e);
        return 1;
    }
    auto pc = machine::sim::SimMachine::install(options.family);
    say("simulated PC running Windows " +
        std::string(machine::sim::familyInfo(options.family).name));

    // Qt's own options are not ours: it is given the program name only.
    int qtArgc = 1;
    QApplication qt(qtArgc, argv);
    bootutility::ui::CFormatterApp app;
    zdsim::CPlugSchedule schedule(*pc, std::move(devices), say);
    zdsim::CScreenshotDirector* director = nullptr;
    bool shotsTaken = false;
    app.SetWindowHook([&](bootutility::ui::CFormatterDlg& window) {
        schedule.Start();
        if (options.screenshots) {
            std::error_code ignored;
            std::filesystem::create_directories(*options.screenshots, ignored);
            director = new zdsim::CScreenshotDirector(window, *options.screenshots, say);
            QObject::connect(director, &QObject::destroyed, [&] { director = nullptr; });
            QObject::connect(&window, &QDialog::finished,
                             [&] { shotsTaken = director && director->Finished(); });
        }
    });
    app.InitInstance();
    schedule.Stop();
    const int exitCode = app.ExitInstance();
    log.reset();  // after the SDK's last line
    if (options.screenshots && !shotsTaken) return 1;
    return exitCode;
}
