/*
 * Keeps one process-wide table of resource entries, appended in registration order and scanned
 * linearly under one mutex; language 0 in a lookup accepts the first entry matching type and id.
 */
#include "os/Resources.h"

#include <mutex>

namespace os {
namespace {

// Function-local statics are built on first use, so registration from another file's start-up code
// finds them ready.
std::mutex& tableMutex() {
    static std::mutex m;
    return m;
}

std::vector<ResourceEntry>& table() {
    static std::vector<ResourceEntry> t;
    return t;
}

bool matches(const ResourceEntry& e, std::string_view type, uint32_t id) {
    return e.id == id && type == e.type;
}

}  // namespace

void registerResources(std::span<const ResourceEntry> entries) {
    std::lock_guard lock(tableMutex());
    table().insert(table().end(), entries.begin(), entries.end());
}

std::span<const uint8_t> findResource(std::string_view type, uint32_t id, uint16_t language) {
    std::lock_guard lock(tableMutex());
    for (const ResourceEntry& e : table()) {
        // With entries for languages 1033 then 1031 under one type and id, language 0 returns the
        // 1033 data.
        if (matches(e, type, id) && (language == 0 || e.language == language)) {
            return {e.data, e.size};
        }
    }
    return {};
}

bool hasResource(std::string_view type, uint32_t id, uint16_t language) {
    std::lock_guard lock(tableMutex());
    for (const ResourceEntry& e : table()) {
        if (matches(e, type, id) && (language == 0 || e.language == language)) return true;
    }
    return false;
}

std::vector<uint16_t> resourceLanguages(std::string_view type, uint32_t id) {
    std::lock_guard lock(tableMutex());
    std::vector<uint16_t> out;
    for (const ResourceEntry& e : table()) {
        if (matches(e, type, id)) out.push_back(e.language);
    }
    return out;
}

}  // namespace os
