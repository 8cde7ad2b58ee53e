#pragma once
// The devices of a launch, made from their specs: keys on their disk images (or in memory),
// other makers' sticks, a mouse.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "LaunchOptions.h"
#include "machine/sim/hid/SimHidDevice.h"
#include "machine/sim/key/SimKey.h"

namespace zdsim {

struct PreparedDevice {
    DeviceSpec spec;
    std::shared_ptr<machine::sim::SimKey> key;        // keys and sticks
    std::shared_ptr<machine::sim::SimHidDevice> hid;  // the mouse
    std::filesystem::path image;                      // empty when in memory
    std::string description;                          // for the launcher's own lines
};

// The folder of the default images: zuzu-doduzir in the user's cache folder.
std::filesystem::path DefaultImageFolder();

// Makes every device. A key's image that did not exist gets the volume a key has when it
// leaves the factory, so the window has a capacity to show. Empty on success, else why not.
std::string PrepareDevices(const std::vector<DeviceSpec>& specs,
                           const std::filesystem::path& imageFolder,
                           std::vector<PreparedDevice>& out);

}  // namespace zdsim
