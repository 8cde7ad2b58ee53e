/*
 * Remembers and checks whether a key was seen before by whether a registry key built from its
 * identity and device type exists. IsKnown only opens and Remember only creates; neither writes a
 * value, so the key's presence is the whole memory.
 */
#include "sdk/discovery/SeenKeys.h"

#include "machine/Machine.h"
#include "sdk/core/DeviceRecord.h"

namespace sdk {

namespace {

bool hasIdentity(const DeviceRecord& record) {
    return !record.Manufacturer().empty() && !record.Serial().empty();
}

}  // namespace

// Fields are joined as they stand: manufacturer "M", product "P", serial "S", type 2 give
// "M\P\S\2"; an empty product gives "M\\S\2".
std::string SeenKeys::KeyPath(const DeviceRecord& record) {
    return record.Manufacturer() + "\\" + record.Product() + "\\" + record.Serial() + "\\" +
           std::to_string(record.DeviceType());
}

bool SeenKeys::IsKnown(const DeviceRecord& record) {
    if (!hasIdentity(record)) return false;
    machine::Registry& registry = machine::current().registry();
    const std::string path = KeyPath(record);
    const std::pair<machine::RegKey, const char*> roots[] = {
        {machine::kHKeyLocalMachine, "SOFTWARE\\"},
        {machine::kHKeyCurrentUser, "Software\\"},
    };
    // The machine-wide root is tried before the per-user one; a handle that opens is closed at
    // once, since only the open's success counts.
    for (const auto& [root, prefix] : roots) {
        machine::RegKey key = 0;
        if (registry.openKey(root, prefix + path, machine::kMaximumAllowed, &key) ==
            machine::kErrorSuccess) {
            registry.closeKey(key);
            return true;
        }
    }
    return false;
}

void SeenKeys::Remember(const DeviceRecord& record) {
    if (!hasIdentity(record)) return;
    machine::Registry& registry = machine::current().registry();
    const std::string path = KeyPath(record);
    machine::RegKey key = 0;
    // The per-user root is tried only when the machine-wide create fails; when both fail nothing
    // is remembered and nothing is reported.
    if (registry.createKey(machine::kHKeyLocalMachine, "SOFTWARE\\" + path, &key) !=
            machine::kErrorSuccess &&
        registry.createKey(machine::kHKeyCurrentUser, "Software\\" + path, &key) !=
            machine::kErrorSuccess)
        return;
    registry.closeKey(key);
}

}  // namespace sdk
