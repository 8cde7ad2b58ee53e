#pragma once
// What zuzu-doduzir-sim is told on its command line: the simulated PC's family and the devices
// plugged into it over time. Parsing only; nothing is made here.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "machine/sim/Family.h"
#include "machine/sim/key/KeySettings.h"

namespace zdsim {

enum class DeviceKind {
    Datakite,  // one of our keys, with the settings given
    Stick,     // another maker's USB stick
    Mouse,     // a HID device that is not a key at all
};

struct DeviceSpec {
    DeviceKind kind = DeviceKind::Datakite;
    uint32_t plugAtMs = 1000;
    std::optional<uint32_t> unplugAtMs;
    char letter = 'E';
    machine::sim::KeySettings settings;  // keys and sticks
    // The key's image; empty: the default one in the user's cache folder. Keys only.
    std::filesystem::path image;
    bool inMemory = false;
};

struct LaunchOptions {
    machine::sim::Family family = machine::sim::Family::WinXP;
    std::vector<DeviceSpec> devices;
    // Screenshot mode: drive the window through a format, saving pictures here, then end.
    std::optional<std::filesystem::path> screenshots;
    // The program's debug output and the SDK's report trace on the terminal, not in the log file.
    bool verbose = false;
    bool help = false;
    bool version = false;
};

// Fills options from the arguments (without the program name). Empty when they are good,
// else what is wrong. Without any --key and without --no-key, one Datakite of 256 MiB with
// firmware 4.30 is plugged in at E: one second after start.
std::string ParseLaunchOptions(const std::vector<std::string>& args, LaunchOptions& options);

// The usage text.
std::string LaunchUsage();

}  // namespace zdsim
