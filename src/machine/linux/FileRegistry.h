#pragma once
// The real machine's registry: held in memory, with what the program reads of it filled in at
// start (the NT version values; the BIOS values of the host check, from DMI and the ACPI
// tables), and the keys created under the program's own software branch kept in a file (the
// SDK's memory of keys seen), so that they are there again on the next start. HKEY_LOCAL_MACHINE
// takes new keys only when running as root, as only an administrator may write it.
#include <filesystem>
#include <mutex>

#include "machine/MemoryRegistry.h"

namespace machine::linuxhost {

class FileRegistry : public MemoryRegistry {
public:
    // file: where the created keys are kept (one "HKLM\path" or "HKCU\path" a line); dmiFolder
    // and dsdt: where the BIOS values are read.
    FileRegistry(std::filesystem::path file, bool administrator,
                 const std::filesystem::path& dmiFolder = "/sys/class/dmi/id",
                 const std::filesystem::path& dsdt = "/sys/firmware/acpi/tables/DSDT");

    long createKey(RegKey root, const std::string& path, RegKey* out) override;

private:
    void seed(const std::filesystem::path& dmiFolder, const std::filesystem::path& dsdt);
    void load();

    std::filesystem::path file_;
    std::mutex fileMutex_;
    bool keeping_ = false;  // what was there at start is not written again
};

}  // namespace machine::linuxhost
