/*
 * Walks the shell's window collection and moves browser windows that show a drive away from it,
 * then sleeps so the shell can release the volume. turnAway numbers browser windows by their
 * position in the collection. It sends the first one to My Computer and closes the later ones, or
 * closes every match on Windows 98 SE. ReleaseDrive turns any exception into a debug line and
 * still sleeps and returns 1.
 */
#include "desklib/SHWinExplorer.h"

#include <exception>
#include <string>

#include "desklib/WindowsKind.h"
#include "machine/Machine.h"
#include "os/Clock.h"
#include "toollib/UTDebug.h"

namespace desklib {
namespace {

constexpr const char* kSource = "src/desklib/SHWinExplorer.cpp";

void close(machine::ShellWindows& shell, machine::WindowHandle window) {
    // The three requests are posted, not sent, so this never waits on the window.
    shell.postMessage(window, machine::kWmClose, 0, 0);
    shell.postMessage(window, machine::kWmQuit, 0, 0);
    shell.postMessage(window, machine::kWmSysCommand, machine::kScClose, 0);
}

void turnAway(machine::ShellWindows& shell, const std::string& search) {
    const bool closeAll = GetWindowsKind() == kWindows98SE;
    const int32_t n = shell.count();
    int32_t browser = 0;  // numbers the windows with a web-browser interface
    for (int32_t i = 0; i < n; ++i) {
        const auto window = shell.item(i);
        if (!window || !window->isWebBrowser()) continue;
        // k counts every browser window, not only matching ones. Searching "E:/" over A (C:/), B
        // (E:/) and C (E:/): A is k 0 and skipped, while B (k 1) and C (k 2) are both closed.
        const int32_t k = browser++;
        if (window->locationUrl().find(search) == std::string::npos) continue;
        if (k != 0 || closeAll) {
            close(shell, window->handle());
        } else {
            window->navigate(SHWinExplorer::kMyComputerUrl, SHWinExplorer::kNavigateFlags, "_TOP");
        }
    }
}

}  // namespace

int SHWinExplorer::ReleaseDrive(char drive) {
    try {
        if (machine::ShellWindows* shell = machine::current().shellWindows()) {
            // Drive 'E' gives the search text "E:/", matched anywhere inside the location URL.
            turnAway(*shell, std::string(1, drive) + ":/");
        }
    } catch (const std::exception&) {
        toollib::UTDebugLine(kSource, __LINE__, "CException");
    } catch (...) {
        toollib::UTDebugLine(kSource, __LINE__, "Exception ...");
    }
    // The wait happens even when there is no shell or an exception was caught.
    os::sleepMs(kSettleMs);
    return 1;
}

}  // namespace desklib
