#include "ProgramRun.h"

#include <QMessageBox>

#include "bootutility/ui/FormatterApp.h"
#include "machine/linux/DeviceChecks.h"
#include "machine/linux/LinuxMachine.h"

namespace zdapp {

namespace lx = machine::linuxhost;

int RunOnThisMachine(const Reporter& say, const WindowHook& hook) {
    auto pc = lx::LinuxMachine::install();
    // Without its nodes the key would never show in the window: the user is told why instead.
    if (const std::string problem = lx::datakiteAccessProblem(pc->devices()); !problem.empty()) {
        say(problem);
        QMessageBox::critical(nullptr, "Zuzu Doduzir", QString::fromStdString(problem));
        machine::setCurrent(nullptr);
        return 1;
    }
    int exitCode = 0;
    {
        bootutility::ui::CFormatterApp app;
        if (hook) app.SetWindowHook(hook);
        app.InitInstance();
        exitCode = app.ExitInstance();
    }
    machine::setCurrent(nullptr);
    return exitCode;
}

}  // namespace zdapp
