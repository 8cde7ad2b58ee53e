// Defaults of the desktop-facing services: no other program's window, and a command line naming
// the program file itself.
#include "machine/Machine.h"
#include "os/Process.h"

namespace machine {

namespace {

class NoWindows : public TopLevelWindows {
public:
    WindowHandle findWindow(const std::string&, const std::string&) override { return 0; }
    bool postMessage(WindowHandle, uint32_t, uintptr_t, intptr_t) override { return false; }
};

}  // namespace

TopLevelWindows& Machine::topLevelWindows() {
    static NoWindows none;
    return none;
}

std::string Machine::commandLine() { return "\"" + os::programPath() + "\""; }

}  // namespace machine
