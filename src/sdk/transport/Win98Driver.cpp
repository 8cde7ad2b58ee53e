/*
 * Decides whether the installed Windows 98 USB storage driver of the key maker handles logical
 * units. FindWin98DriverFile scans the USB class subkeys, and driverOfSubkey reads each subkey's
 * driver values and matches the vendor from MatchingDeviceId. ReadFileVersionText then formats
 * that file's version, which DriverVersionSupportsLun compares with 6.0.1873.1.
 */
#include "sdk/transport/Win98Driver.h"

#include <array>
#include <cstdio>

#include "machine/Machine.h"
#include "sdk/transport/KeyIdentity.h"
#include "sdk/transport/ScanNumbers.h"

namespace sdk {

namespace {

constexpr const char* kUsbClassKey = "System\\CurrentControlSet\\Services\\Class\\USB\\";
constexpr uint32_t kMaxValueBytes = 255;
constexpr const char* kDriverValues[] = {"MatchingDeviceId", "DevLoader", "DriverDate",
                                         "DriverDesc", "EnumName", "InfPath",
                                         "InfSection", "NTMPDriver", "ProviderName"};

// A text value of at most 255 bytes; none when missing, longer or not text.
std::optional<std::string> readText(machine::Registry& r, machine::RegKey key, const char* name) {
    uint8_t data[kMaxValueBytes] = {};
    uint32_t size = sizeof data;
    uint32_t type = 0;
    // size goes in as the buffer size and comes back as the number of bytes stored.
    if (r.queryValue(key, name, &type, data, &size) != machine::kErrorSuccess) return std::nullopt;
    if (type != machine::kRegSz && type != machine::kRegExpandSz) return std::nullopt;
    std::string text(reinterpret_cast<const char*>(data), size);
    // Cut at the first NUL, so a stored terminator and anything after it are dropped.
    return text.substr(0, text.find('\0'));
}

std::optional<std::string> driverOfSubkey(machine::Registry& r, machine::RegKey classKey,
                                          const std::string& name, uint32_t vendorId) {
    machine::RegKey key = 0;
    if (r.openKey(classKey, name, machine::kKeyRead, &key) != machine::kErrorSuccess)
        return std::nullopt;
    std::array<std::optional<std::string>, std::size(kDriverValues)> values;
    bool complete = true;
    // Values are read in kDriverValues order, and reading stops at the first missing one. When
    // complete, values[0] is MatchingDeviceId and values[7] is NTMPDriver.
    for (size_t i = 0; i < values.size() && complete; ++i) {
        values[i] = readText(r, key, kDriverValues[i]);
        complete = values[i].has_value();
    }
    // The key is closed before parsing, so every return path below leaves it closed.
    r.closeKey(key);
    uint32_t vid = 0;
    uint32_t pid = 0;
    // complete is checked first, so values[0] is dereferenced only when it holds a value.
    if (!complete || !ParseUsbMatchingId(*values[0], vid, pid) || vid != vendorId)
        return std::nullopt;
    return values[7];
}

}  // namespace

bool DriverVersionSupportsLun(std::string_view text) {
    int64_t v[4] = {};
    for (int i = 0; i < 4; ++i) {
        // Each scan continues where the previous one stopped; example "6.0.1873.1" yields 6, 0,
        // 1873 and 1.
        if (i > 0 && !ScanLiteral(text, ".")) return false;
        if (!ScanNumber(text, 10, v[i])) return false;
    }
    const auto [a, b, c, d] = v;
    return a > 6 || (a == 6 && b > 0) || (a == 6 && b == 0 && (c > 1873 || (c == 1873 && d > 0)));
}

bool ParseUsbMatchingId(std::string_view text, uint32_t& vendorId, uint32_t& productId) {
    int64_t vid = 0;
    int64_t pid = 0;
    // Both numbers are base 16; example "USB\VID_1234&PID_ABCD" gives vendorId 0x1234 and
    // productId 0xABCD.
    if (!ScanLiteral(text, "USB\\VID_") || !ScanNumber(text, 16, vid) ||
        !ScanLiteral(text, "&PID_") || !ScanNumber(text, 16, pid))
        return false;
    vendorId = static_cast<uint32_t>(vid);
    productId = static_cast<uint32_t>(pid);
    return true;
}

std::optional<std::string> FindWin98DriverFile(machine::Registry& r, uint32_t vendorId) {
    machine::RegKey classKey = 0;
    if (r.openKey(machine::kHKeyLocalMachine, kUsbClassKey, machine::kKeyRead, &classKey) !=
        machine::kErrorSuccess)
        return std::nullopt;
    std::optional<std::string> file;
    std::string name;
    // Subkeys are tried in enumeration order, and the first whose driver matches stops the loop.
    for (uint32_t i = 0; !file && r.enumKey(classKey, i, &name) == machine::kErrorSuccess; ++i)
        file = driverOfSubkey(r, classKey, name, vendorId);
    r.closeKey(classKey);
    return file;
}

std::optional<std::string> ReadFileVersionText(machine::Machine& machine, const std::string& path) {
    const auto record = machine.fileVersions().read(path);
    if (!record || !record->fileVersion) return std::nullopt;
    const auto& v = *record->fileVersion;
    char text[32];
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", unsigned{v[0]}, unsigned{v[1]}, unsigned{v[2]},
                  unsigned{v[3]});
    return text;
}

bool InstalledDriverSupportsLun(machine::Machine& machine) {
    const auto file = FindWin98DriverFile(machine.registry(), kKeyMakerUsbVendorId);
    if (!file) return false;
    // The driver file name from the registry is taken as relative to the system directory.
    const auto version =
        ReadFileVersionText(machine, machine.storage().getSystemDirectory() + "\\" + *file);
    return version && DriverVersionSupportsLun(*version);
}

}  // namespace sdk
