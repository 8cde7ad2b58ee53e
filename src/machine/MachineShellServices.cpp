// Defaults of the shell-facing services, so that a machine without them still answers.
#include "machine/LocalFileVersions.h"
#include "machine/Machine.h"

namespace machine {

FileVersions& Machine::fileVersions() {
    static LocalFileVersions local;
    return local;
}

ShellWindows* Machine::shellWindows() {
    return nullptr;
}

}  // namespace machine
