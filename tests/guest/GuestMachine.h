#pragma once
// A Linux guest in QEMU for tests that need a real kernel: Debian's current kernel and busybox
// (fetched once into the user's cache by prepare-guest.sh), any number of virtual Datakites
// (virtual-datakite over usbredir), plain USB sticks that QEMU itself emulates, and a SATA
// system disk. Host programs are put into the guest with their libraries (/opt/zd/bin, on the
// PATH). A test runs shell commands in it, as root or as the ordinary user "user" (uid 1000),
// and gets their output and exit status. One boot serves many commands.
//
// Every process is bounded: QEMU and the devices run under a hard time limit, die with the
// test, and are killed when the guest object goes. Waits are real time (the emulator's pace).
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ChildProcess.h"

namespace zdguest {

struct VirtualKeySpec {
    std::filesystem::path image;          // created by the device when missing (give --size)
    std::vector<std::string> options;     // virtual-datakite's options besides --socket/--image
    std::filesystem::path commandLog;     // empty: none
};

struct GuestSpec {
    std::vector<VirtualKeySpec> keys;
    std::vector<std::filesystem::path> sticks;  // raw images on QEMU's usb-storage
    std::filesystem::path systemDisk;           // raw image on SATA; empty: a blank 32 MiB one
    std::vector<std::filesystem::path> programs;
    // Host files at guest paths (with the libraries they load): what ldd does not see.
    std::vector<std::pair<std::filesystem::path, std::filesystem::path>> files;
    int memoryMiB = 384;
    std::chrono::seconds lifetime{600};  // QEMU and the devices are killed after this
};

enum class As { Root, User };

struct GuestResult {
    int status = -1;  // the command's exit status; -1 when no answer came
    std::string out;
    std::string err;
};

class GuestMachine {
public:
    // Boots and waits until the guest's agent answers and the disks and HID interfaces are
    // there. Null with the reason (and the console's last lines) in error.
    static std::unique_ptr<GuestMachine> boot(const GuestSpec& spec, std::string& error);
    ~GuestMachine();
    GuestMachine(const GuestMachine&) = delete;
    GuestMachine& operator=(const GuestMachine&) = delete;

    // Runs a shell script in the guest. After a time-out the guest is no longer usable.
    GuestResult run(const std::string& script, As as = As::Root,
                    std::chrono::seconds timeout = std::chrono::seconds(60));

    // The key is pulled out (SIGUSR1 to its device) or put back (SIGUSR2).
    bool unplugKey(size_t index);
    bool plugKey(size_t index);

    // Powers the guest off and ends the devices; their exit statuses (none: killed).
    std::vector<std::optional<int>> shutdown();

    std::chrono::milliseconds bootTime() const { return bootTime_; }
    std::string consoleLog() const;
    std::string deviceLog(size_t index) const;
    const std::filesystem::path& folder() const { return folder_; }

    // The prepared kernel's folder (prepare-guest.sh), or the reason it could not be made.
    static std::optional<std::filesystem::path> preparedKernel(std::string& error);

private:
    GuestMachine() = default;
    std::string start(const GuestSpec& spec);
    bool connectAgent(std::chrono::seconds timeout);
    bool readLine(std::string& line, std::chrono::steady_clock::time_point deadline);
    bool sendAll(const std::string& text);

    std::filesystem::path folder_;
    std::vector<std::unique_ptr<ChildProcess>> devices_;
    std::unique_ptr<ChildProcess> qemu_;
    int agent_ = -1;
    std::string pending_;
    uint64_t nextId_ = 1;
    bool broken_ = false;
    std::chrono::milliseconds bootTime_{0};
};

}  // namespace zdguest
