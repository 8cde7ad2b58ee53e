/*
 * Runs one launch: prepares the devices, installs the simulated PC, and runs the formatter
 * application, whose window hook starts the plug schedule and, in screenshot mode, attaches a
 * screenshot director. After the window's loop returns, the schedule thread is joined before the
 * application exits and the current machine is cleared.
 */
#include "Launcher.h"

#include <QDialog>

#include "PlugSchedule.h"
#include "ScreenshotDirector.h"
#include "SimDevices.h"
#include "bootutility/ui/FormatterApp.h"
#include "machine/Machine.h"
#include "machine/sim/SimMachine.h"

namespace zdsim {

int RunLaunch(const LaunchOptions& options, const std::filesystem::path& imageFolder,
              const Reporter& say) {
    std::vector<PreparedDevice> devices;
    if (const std::string e = PrepareDevices(options.devices, imageFolder, devices); !e.empty()) {
        say(e);
        return 1;
    }
    auto pc = machine::sim::SimMachine::install(options.family);
    say("simulated PC running Windows " +
        std::string(machine::sim::familyInfo(options.family).name));

    bootutility::ui::CFormatterApp app;
    CPlugSchedule schedule(*pc, std::move(devices), say);
    bool shotsTaken = false;
    app.SetWindowHook([&](bootutility::ui::CFormatterDlg& window) {
        // Plug times therefore count from the window's creation, not from program start.
        schedule.Start();
        if (!options.screenshots) return;
        std::error_code ignored;
        std::filesystem::create_directories(*options.screenshots, ignored);
        // The window's child: it goes with the window, after telling how the session went.
        auto* director = new CScreenshotDirector(window, *options.screenshots, say);
        QObject::connect(&window, &QDialog::finished,
                         [director, &shotsTaken] { shotsTaken = director->Finished(); });
    });
    app.InitInstance();
    // Joined here so that no plug step runs while the application and machine are torn down.
    schedule.Stop();
    const int exitCode = app.ExitInstance();
    machine::setCurrent(nullptr);
    if (options.screenshots && !shotsTaken) return 1;
    return exitCode;
}

}  // namespace zdsim
