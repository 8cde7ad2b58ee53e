#pragma once
// The options that describe one simulated Datakite, shared by every tool that makes one
// (datakite-format formats it, virtual-datakite serves it on a USB bus): the same names, the
// same values, the same defaults, and the key settings they make.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "KeyOptionValues.h"
#include "OptionTable.h"
#include "machine/sim/key/KeySettings.h"

namespace dkformat {

struct KeyOptions {
    std::optional<uint32_t> sectors;  // none: the existing image's size
    std::optional<machine::sim::KeyGeometry> geometry;  // none: derived from the size
    std::string firmware = "4.30";
    std::string serial = "DK0123456789ABCD";
    bool writeProtected = false;
    bool privateZoneOpen = false;
    uint32_t deviceFlags = 0;
};

// --size, --geometry, --firmware, --serial, --write-protected, --private-zone-open and
// --device-flags.
const std::vector<OptionRow<KeyOptions>>& KeyOptionRows();

// The key's size from the options, or else from the image that is there.
std::string ResolveSectors(const KeyOptions& options, const std::filesystem::path& image,
                           uint32_t& sectors);

// What a key of `sectors` sectors reports when nobody says otherwise: 16 heads, 63 sectors per
// track and as many cylinders as fit (0 below one cylinder, at most 65535).
machine::sim::KeyGeometry DefaultGeometry(uint32_t sectors);

// The key's device status reply that makes GetDeviceFlags answer flags; false for flags no key
// can report (bit 0 without bit 1, or bits above 3).
bool DeviceStatusFor(uint32_t flags, machine::sim::DeviceStatusWords& words);

// The settings of a key of `sectors` sectors as the options describe it; an error text when
// no key reports the device flags asked for.
std::string KeySettingsFor(const KeyOptions& options, uint32_t sectors,
                           machine::sim::KeySettings& settings);

}  // namespace dkformat
