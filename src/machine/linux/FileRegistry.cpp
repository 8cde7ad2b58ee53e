/*
 * Builds the in-memory registry in a fixed order. seed writes the version and BIOS values, load
 * replays the key file, HKLM is set read-only for non-root, and only then is keeping_ raised. From
 * that point createKey appends to the file only the keys created since start. Each line it
 * appends, the root's short name, a backslash and the path, is the form load parses on the next
 * run.
 */
#include "machine/linux/FileRegistry.h"

#include <fstream>
#include <set>

#include "machine/RegistryAccess.h"
#include "machine/RegistryValue.h"

namespace machine::linuxhost {

namespace {

constexpr const char* kCurrentVersionKey = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";

// A missing or unreadable file gives an empty string.
std::string firstLine(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    return line;
}

// Keys under any other root get null here, and createKey keeps them in memory only.
const char* rootName(RegKey root) {
    return root == kHKeyLocalMachine ? "HKLM" : root == kHKeyCurrentUser ? "HKCU" : nullptr;
}

}  // namespace

FileRegistry::FileRegistry(std::filesystem::path file, bool administrator,
                           const std::filesystem::path& dmiFolder,
                           const std::filesystem::path& dsdt)
    : file_(std::move(file)) {
    // Seed and load run while keeping_ is still false, so keys they create through createKey are
    // not appended to the file again.
    seed(dmiFolder, dsdt);
    load();
    setReadOnly(kHKeyLocalMachine, !administrator);
    keeping_ = true;
}

// XP with Service Pack 3, and the host's BIOS as the system's description lists it.
void FileRegistry::seed(const std::filesystem::path& dmi, const std::filesystem::path& dsdt) {
    writeRegistryValue(*this, kHKeyLocalMachine, kCurrentVersionKey, "CurrentVersion",
                       RegistryValue::text("5.1"));
    writeRegistryValue(*this, kHKeyLocalMachine, kCurrentVersionKey, "CurrentBuildNumber",
                       RegistryValue::text("2600"));
    writeRegistryValue(*this, kHKeyLocalMachine, kCurrentVersionKey, "CSDVersion",
                       RegistryValue::text("Service Pack 3"));
    std::vector<std::string> bios;
    for (const char* name : {"bios_vendor", "bios_version"})
        if (const std::string text = firstLine(dmi / name); !text.empty()) bios.push_back(text);
    writeRegistryValue(*this, kHKeyLocalMachine, "hardware\\description\\system",
                       "SystemBiosVersion", RegistryValue::multiText(bios));
    writeRegistryValue(*this, kHKeyLocalMachine, "hardware\\description\\system",
                       "SystemBiosDate", RegistryValue::text(firstLine(dmi / "bios_date")));
    // The DSDT's maker (its OEM ID, bytes 10-15) names the table's key; readable by root only.
    std::ifstream table(dsdt, std::ios::binary);
    char header[16] = {};
    createRegistryKey(*this, kHKeyLocalMachine, "hardware\\acpi\\dsdt");
    // A short table, or one unreadable without root, leaves only the bare dsdt key.
    if (table.read(header, sizeof header)) {
        // Trailing spaces and NULs pad the field and are stripped, so "AB" plus four spaces names
        // subkey "AB"; a field of padding alone adds no subkey.
        std::string maker(header + 10, 6);
        while (!maker.empty() && (maker.back() == ' ' || maker.back() == '\0')) maker.pop_back();
        if (!maker.empty()) createRegistryKey(*this, kHKeyLocalMachine, "hardware\\acpi\\dsdt\\" + maker);
    }
    createRegistryKey(*this, kHKeyCurrentUser, "Software");
}

void FileRegistry::load() {
    std::ifstream in(file_);
    std::string line;
    while (std::getline(in, line)) {
        // rfind at position 0 tests the prefix. Lines with neither prefix, blank ones included,
        // are skipped, and substr(5) drops the root name and its backslash.
        const RegKey root = line.rfind("HKLM\\", 0) == 0   ? kHKeyLocalMachine
                            : line.rfind("HKCU\\", 0) == 0 ? kHKeyCurrentUser
                                                           : 0;
        if (root != 0) createRegistryKey(*this, root, line.substr(5));
    }
}

long FileRegistry::createKey(RegKey root, const std::string& path, RegKey* out) {
    RegKey probe = 0;
    // The probe records whether the key was already there, from start or an earlier call, so a key
    // is never appended twice.
    const bool existed = openKey(root, path, kKeyRead, &probe) == kErrorSuccess;
    if (existed) closeKey(probe);
    const long rc = MemoryRegistry::createKey(root, path, out);
    const char* name = rootName(root);
    if (rc != kErrorSuccess || existed || !keeping_ || name == nullptr || path.empty()) return rc;
    // The mutex keeps lines from concurrent createKey calls whole in the file.
    std::lock_guard lock(fileMutex_);
    std::error_code ec;
    // Errors go to ec and are not checked; if the file then can't be opened, the key stays in
    // memory only.
    std::filesystem::create_directories(file_.parent_path(), ec);
    std::ofstream(file_, std::ios::app) << name << '\\' << path << '\n';
    return rc;
}

}  // namespace machine::linuxhost
