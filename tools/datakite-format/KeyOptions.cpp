/*
 * Turns the text of the key's options into KeyOptions fields and then into the simulated key's
 * settings. Each row with a value parses into a local and copies it only when the check passes, so
 * a bad value leaves the earlier one in place. ResolveSectors must run before KeySettingsFor,
 * because the default geometry is derived from the sector count it settles: the option's count if
 * one was given, otherwise the image file's length.
 */
#include "KeyOptions.h"

#include <algorithm>
#include <system_error>

namespace dkformat {

namespace fs = std::filesystem;

namespace {

// Options without a value can only switch a field on, so giving one twice changes nothing.
std::string flag(bool KeyOptions::*member, KeyOptions& o) {
    o.*member = true;
    return {};
}

}  // namespace

const std::vector<OptionRow<KeyOptions>>& KeyOptionRows() {
    static const std::vector<OptionRow<KeyOptions>> rows = {
        {"--size", true, [](KeyOptions& o, const std::string& v) {
             uint32_t sectors = 0;
             // Parsed into a local, so a refused size leaves o.sectors as it was, even when an
             // earlier --size set it.
             std::string error = ParseSize(v, sectors);
             if (error.empty()) o.sectors = sectors;
             return error;
         }},
        {"--geometry", true, [](KeyOptions& o, const std::string& v) {
             machine::sim::KeyGeometry geometry;
             std::string error = ParseKeyGeometry(v, geometry);
             if (error.empty()) o.geometry = geometry;
             return error;
         }},
        {"--firmware", true, [](KeyOptions& o, const std::string& v) {
             std::string error = CheckFirmware(v);
             if (error.empty()) o.firmware = v;
             return error;
         }},
        {"--serial", true, [](KeyOptions& o, const std::string& v) {
             std::string error = CheckSerial(v);
             if (error.empty()) o.serial = v;
             return error;
         }},
        {"--write-protected", false, [](KeyOptions& o, const std::string&) {
             return flag(&KeyOptions::writeProtected, o);
         }},
        {"--private-zone-open", false, [](KeyOptions& o, const std::string&) {
             return flag(&KeyOptions::privateZoneOpen, o);
         }},
        {"--device-flags", true, [](KeyOptions& o, const std::string& v) {
             // Passes o.deviceFlags itself as the output.
             return ParseDeviceFlags(v, o.deviceFlags);
         }},
    };
    return rows;
}

std::string ResolveSectors(const KeyOptions& options, const fs::path& image, uint32_t& sectors) {
    if (options.sectors) {
        sectors = *options.sectors;
        return {};
    }
    const std::string what = "image " + Quoted(image.string()) + ": ";
    std::error_code ec;
    // A failing existence check, with the error_code filled, is treated the same as a missing
    // image.
    if (!fs::exists(image, ec)) return what + "does not exist; --size is needed to make it";
    const uintmax_t bytes = fs::file_size(image, ec);
    if (ec) return what + ec.message();
    if (bytes == 0) return what + "is empty; --size is needed";
    // The byte count goes through ParseSize, so the image is held to the same rules as --size. For
    // example, 1048576 bytes becomes 2048 sectors, and a length that is not a whole number of
    // sectors is refused.
    const std::string error = ParseSize(std::to_string(bytes), sectors);
    // Only an error gets the image's name in front of it.
    return error.empty() ? error : what + error;
}

machine::sim::KeyGeometry DefaultGeometry(uint32_t sectors) {
    machine::sim::KeyGeometry geometry;
    geometry.heads = 16;
    geometry.sectorsPerTrack = 63;
    // The minimum is taken in 32 bits before narrowing. For example, 2048 sectors gives 2048 /
    // 1008 = 2 cylinders, 500 sectors gives 0, and very large keys stop at 65535.
    geometry.cylinders = static_cast<uint16_t>(std::min<uint32_t>(sectors / (16 * 63), 65535));
    return geometry;
}

bool DeviceStatusFor(uint32_t flags, machine::sim::DeviceStatusWords& words) {
    // Refuses anything above 15, and low bits 01 (bit 0 without bit 1).
    if (flags > 15 || (flags & 3u) == 1) return false;
    // The low two bits choose the state (3 gives 1, 2 gives 2, 0 gives 0). Bit 2 sets bit 16 and
    // bit 3 sets bit 8. For example, flags 11 gives state 1 and bits 1<<8.
    words.state = (flags & 3u) == 3 ? 1 : (flags & 3u) == 2 ? 2 : 0;
    words.bits = (flags & 4u ? 1u << 16 : 0) | (flags & 8u ? 1u << 8 : 0);
    return true;
}

std::string KeySettingsFor(const KeyOptions& options, uint32_t sectors,
                           machine::sim::KeySettings& settings) {
    settings.sectorCount = sectors;
    settings.geometry = options.geometry.value_or(DefaultGeometry(sectors));
    settings.firmware = options.firmware;
    settings.serial = options.serial;
    settings.writeProtected = options.writeProtected;
    settings.privateZoneOpen = options.privateZoneOpen;
    // The other settings have already been written when this refusal returns.
    if (!DeviceStatusFor(options.deviceFlags, settings.deviceStatus))
        return "device flags " + std::to_string(options.deviceFlags) + ": no key reports them";
    return {};
}

}  // namespace dkformat
