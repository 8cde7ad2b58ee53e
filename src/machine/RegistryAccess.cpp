/*
 * Wraps the handle-based Registry in whole-value helpers that open or create a key, act on it and
 * close it again. A scope guard closes the key on every return path. Reading first asks for the
 * value's size, then reads into a buffer of that size, and retries when the value grew in between.
 */
#include "machine/RegistryAccess.h"

#include <vector>

namespace machine {

namespace {

// Closes the key when the scope ends, whatever path the caller takes out.
class KeyCloser {
public:
    // Holds a reference, so the registry must outlive the guard.
    KeyCloser(Registry& registry, RegKey key) : registry_(registry), key_(key) {}
    // The close result is ignored, so the caller sees only the outcome of the read or write.
    ~KeyCloser() { registry_.closeKey(key_); }
    KeyCloser(const KeyCloser&) = delete;
    KeyCloser& operator=(const KeyCloser&) = delete;

private:
    Registry& registry_;
    RegKey key_;
};

}  // namespace

long readRegistryValue(Registry& registry, RegKey root, const std::string& path,
                       const std::string& name, RegistryValue& out) {
    RegKey key = 0;
    // Only the query right is asked for, which a read-only root also grants.
    long rc = registry.openKey(root, path, kKeyQueryValue, &key);
    if (rc != kErrorSuccess) return rc;
    KeyCloser closer(registry, key);
    // The value may grow between the size query and the read (another thread writing): retry.
    for (int attempt = 0; attempt < 4; ++attempt) {
        uint32_t type = kRegNone;
        uint32_t size = 0;
        rc = registry.queryValue(key, name, &type, nullptr, &size);
        if (rc != kErrorSuccess) return rc;
        std::vector<uint8_t> data(size);
        rc = registry.queryValue(key, name, &type, data.data(), &size);
        if (rc == kErrorMoreData) continue;
        if (rc != kErrorSuccess) return rc;
        // Shrinks the buffer when the value got smaller between the size query and the read.
        data.resize(size);
        out = RegistryValue{type, std::move(data)};
        return kErrorSuccess;
    }
    return kErrorMoreData;
}

long writeRegistryValue(Registry& registry, RegKey root, const std::string& path,
                        const std::string& name, const RegistryValue& value) {
    RegKey key = 0;
    // Creating rather than opening makes any missing parents; setValue's result is returned
    // unchanged.
    const long rc = registry.createKey(root, path, &key);
    if (rc != kErrorSuccess) return rc;
    KeyCloser closer(registry, key);
    return registry.setValue(key, name, value.type, value.data.data(),
                             static_cast<uint32_t>(value.data.size()));
}

long createRegistryKey(Registry& registry, RegKey root, const std::string& path) {
    RegKey key = 0;
    const long rc = registry.createKey(root, path, &key);
    // Only a successfully created key is closed, since key is not set on failure.
    if (rc == kErrorSuccess) registry.closeKey(key);
    return rc;
}

}  // namespace machine
