#pragma once
// The machine the program runs on: every hardware-facing and Windows-family-facing fact goes
// through this interface. The simulated PC (machine/sim) implements it for tests and the demo;
// a real Linux implementation can take its place without touching the layers above.
//
// Each group of services is a small interface of its own (Registry.h, ...); later groups are
// added as further accessors here.
#include <memory>
#include <string>

#include "machine/DeviceNotifications.h"
#include "machine/DeviceOpenService.h"
#include "machine/FileVersion.h"
#include "machine/Files.h"
#include "machine/Hid.h"
#include "machine/Libraries.h"
#include "machine/Registry.h"
#include "machine/ShellWindows.h"
#include "machine/Storage.h"
#include "machine/TopLevelWindows.h"
#include "machine/Version.h"

namespace machine {

class Machine {
public:
    virtual ~Machine() = default;

    // GetVersionEx: false when the system refuses the asked record.
    virtual bool getVersionEx(VersionRecord record, OsVersionInfo& out) = 0;
    virtual Registry& registry() = 0;

    // Version records of files. By default the files of the real file system, whose records
    // are the version sections of our own programs.
    virtual FileVersions& fileVersions();
    // The shell's window collection; null when the machine has none (the default).
    virtual ShellWindows* shellWindows();

    // Drives, volumes, device files and device I/O control (Storage.h). By default a machine
    // without drives, on which every open fails.
    virtual Storage& storage();
    // Libraries loaded at run time (Libraries.h); by default none is there.
    virtual Libraries& libraries();
    // CoCreateInstance of the privileged device-open service; null when the class cannot be
    // created (the default).
    virtual std::shared_ptr<DeviceOpenService> createDeviceOpenService();
    // CoInitialize on the calling thread: 0 when COM is ready for it.
    virtual long initializeCom();
    // HID interfaces and device notifications (MachineDeviceServices.cpp): by default no HID
    // interface exists and no notification ever arrives.
    virtual Hid& hid();
    virtual DeviceNotifications& deviceNotifications();
    // Files on the drives (read only); by default there are none.
    virtual Files& files();

    // Other programs' top-level windows (TopLevelWindows.h); by default there are none.
    virtual TopLevelWindows& topLevelWindows();
    // GetCommandLineA: the program's command line as the system passed it, the program's path
    // first (quoted or not). By default the quoted path of this program file.
    virtual std::string commandLine();
};

// The machine of this process, set once at start (and by each test). Before one is set, an empty
// machine answers: its version queries fail and its registry holds nothing and refuses writes.
// The reference stays valid until the next setCurrent; a thread that may outlive a change of
// machine holds a share instead.
Machine& current();
std::shared_ptr<Machine> currentShared();
// A null machine goes back to the empty one.
void setCurrent(std::shared_ptr<Machine> machine);

}  // namespace machine
