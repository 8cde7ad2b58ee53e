#include "bootutility/job/HostBios.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "desklib/WindowsKind.h"
#include "machine/Machine.h"

namespace bootutility::job {

namespace {

constexpr uint32_t kValueBufferSize = 260;

// The bytes of a value read into a buffer of kValueBufferSize bytes; empty when the key or the
// value cannot be read (also when the value is larger than the buffer).
std::string ReadValue(const std::string& path, const std::string& name) {
    machine::Registry& registry = machine::current().registry();
    machine::RegKey key = 0;
    if (registry.openKey(machine::kHKeyLocalMachine, path, machine::kKeyQueryValue, &key) !=
        machine::kErrorSuccess)
        return {};
    uint8_t buffer[kValueBufferSize] = {};
    uint32_t size = sizeof buffer;
    uint32_t type = machine::kRegNone;
    const long rc = registry.queryValue(key, name, &type, buffer, &size);
    registry.closeKey(key);
    if (rc != machine::kErrorSuccess) return {};
    return std::string(reinterpret_cast<const char*>(buffer), std::min(size, kValueBufferSize));
}

// A text up to its first zero.
std::string UpToZero(const std::string& bytes, size_t from = 0) {
    if (from >= bytes.size()) return {};
    return bytes.substr(from, bytes.find('\0', from) - from);
}

std::string Without(std::string text, char removed) {
    text.erase(std::remove(text.begin(), text.end(), removed), text.end());
    return text;
}

// Windows 98 SE and Me: the BIOS's device node and the ACPI device node's OEM ID.
bool CheckWindows9x() {
    const std::string bios =
        UpToZero(ReadValue("Enum\\Root\\*PNP0C01\\0000", "BIOSVersion"));
    const std::string maker =
        Without(UpToZero(ReadValue("Enum\\Root\\*PNP0C08\\0000", "OEMID")), ' ');
    return bios == kAffectedBiosVersion &&
           std::string(kAffectedBoardMaker).find(maker) != std::string::npos;
}

// The first text of SystemBiosVersion that starts with "Award" at an even offset.
std::string AwardBiosText() {
    const std::string bytes = ReadValue("hardware\\description\\system", "SystemBiosVersion");
    for (size_t at = 0; at + 5 <= bytes.size(); at += 2) {
        if (bytes.compare(at, 5, "Award") == 0) return UpToZero(bytes, at);
    }
    return {};
}

// The name of the first table maker under the ACPI DSDT key.
std::string FirstDsdtKey() {
    machine::Registry& registry = machine::current().registry();
    machine::RegKey key = 0;
    if (registry.openKey(machine::kHKeyLocalMachine, "hardware\\acpi\\dsdt",
                         machine::kKeyEnumerateSubKeys, &key) != machine::kErrorSuccess)
        return {};
    std::string name;
    const long rc = registry.enumKey(key, 0, &name);
    registry.closeKey(key);
    if (rc != machine::kErrorSuccess) return {};
    return name.substr(0, kValueBufferSize);
}

}  // namespace

bool CheckHostBios() {
    switch (desklib::GetWindowsKind()) {
        case desklib::kWindows98SE:
        case desklib::kWindowsMe: return CheckWindows9x();
        default:
            return AwardBiosText() == kAffectedBiosVersion &&
                   Without(FirstDsdtKey(), '_') == kAffectedBoardMaker;
    }
}

}  // namespace bootutility::job
