/*
 * Finds a drive's device name in the Windows 98 registry. LookupWin98DeviceName walks the drive
 * mask. For each drive, nameForDrive scans the dynamic enumeration entries for their hardware
 * keys, and nameFor keeps the key assigned to that letter and turns its identity into a symbolic
 * name. Every registry key opened here is closed before its function returns.
 */
#include "sdk/transport/Win98DeviceName.h"

#include <cstring>
#include <optional>
#include <string>

#include "machine/Registry.h"
#include "machine/RegistryAccess.h"

namespace sdk {

namespace {

constexpr const char* kDynEnum = "Config Manager\\Enum";
constexpr size_t kPrefix = 57;
constexpr size_t kIdLength = 17;
constexpr size_t kSerialLength = 16;

std::optional<std::string> text(machine::Registry& r, machine::RegKey root, const std::string& path,
                                const char* name) {
    machine::RegistryValue value;
    if (machine::readRegistryValue(r, root, path, name, value) != machine::kErrorSuccess)
        return std::nullopt;
    return value.asText();
}

// ASCII only, and other bytes pass unchanged, so an assignment of "e" matches drive 'E'.
char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

// The symbolic name of the device behind one hardware key, when it is the drive's.
std::optional<std::string> nameFor(machine::Registry& r, const std::string& hardwareKey,
                                   char letter) {
    // Only ESDI and SCSI hardware keys are considered; any other key is passed over before any
    // registry read.
    if (hardwareKey.find("ESDI\\") == std::string::npos &&
        hardwareKey.find("SCSI\\") == std::string::npos)
        return std::nullopt;
    const auto assignment =
        text(r, machine::kHKeyLocalMachine, "Enum\\" + hardwareKey, "CurrentDriveLetterAssignment");
    if (!assignment || assignment->empty() || upper(assignment->front()) != letter)
        return std::nullopt;
    // The identity needs 57 + 17 + 1 + 16 = 91 characters, so a shorter key yields none before
    // substr can run past its end.
    if (hardwareKey.size() < kPrefix + kIdLength + 1 + kSerialLength) return std::nullopt;
    const std::string id = hardwareKey.substr(kPrefix, kIdLength);
    // The single character between the id and the serial, at index 74, is skipped.
    const std::string serial = hardwareKey.substr(kPrefix + kIdLength + 1, kSerialLength);
    // The USB enumeration is tried first, then the program's own software key; the first
    // SymbolicName found wins.
    for (const char* base : {"Enum\\USB\\", "Software\\Kolvanex\\"}) {
        if (auto name = text(r, machine::kHKeyLocalMachine, base + id + "\\" + serial, "SymbolicName"))
            return name;
    }
    return std::nullopt;
}

std::optional<std::string> nameForDrive(machine::Registry& r, char letter) {
    machine::RegKey dyn = 0;
    if (r.openKey(machine::kHKeyDynData, kDynEnum, machine::kKeyRead, &dyn) != machine::kErrorSuccess)
        return std::nullopt;
    std::optional<std::string> found;
    std::string entry;
    // The loop stops at the first match or when enumKey stops succeeding, so the earliest matching
    // entry decides.
    for (uint32_t i = 0; !found && r.enumKey(dyn, i, &entry) == machine::kErrorSuccess; ++i) {
        if (const auto hardwareKey = text(r, dyn, entry, "HardWareKey"))
            found = nameFor(r, *hardwareKey, letter);
    }
    r.closeKey(dyn);
    return found;
}

}  // namespace

uint32_t LookupWin98DeviceName(machine::Registry& registry, uint32_t driveMask,
                               const std::function<bool(unsigned drive)>& accept, char* name,
                               size_t size) {
    // The buffer is checked before any registry work.
    if (name == nullptr || size < kWin98NameMinBuffer) return kWin98NameBufferTooSmall;
    for (unsigned drive = 0; drive < 26; ++drive) {
        // Drives outside the mask, or refused by accept, are skipped; an empty accept takes every
        // drive.
        if (!(driveMask >> drive & 1u) || (accept && !accept(drive))) continue;
        const auto symbolic = nameForDrive(registry, static_cast<char>('A' + drive));
        if (!symbolic) continue;
        const std::string path = "\\\\.\\" + *symbolic;
        // Example: symbolic name "X" gives "\\.\X", five characters plus the terminator, so six
        // bytes. A name that does not fit ends the search instead of trying later drives.
        if (path.size() + 1 > size) return kWin98NameBufferTooSmall;
        std::memcpy(name, path.c_str(), path.size() + 1);
        return kWin98NameFound;
    }
    return kWin98NameNotFound;
}

}  // namespace sdk
