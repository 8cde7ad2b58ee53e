#pragma once
// The program's own resources, compiled into the program (res/) and looked up by type, id and
// language, as the program's code expects of its resource section. Integer types are written
// "#<number>" (the UI description is "#23", a string-table block "#6"); named types as they are
// ("BIN").
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace os {

struct ResourceEntry {
    const char* type;
    uint32_t id;
    uint16_t language;
    const uint8_t* data;
    size_t size;
};

// Called by the embedded resource table at start-up; tests may add entries of their own.
void registerResources(std::span<const ResourceEntry> entries);

// The resource of exactly this language; empty span when there is none. language 0: the first
// registered language of that type and id.
std::span<const uint8_t> findResource(std::string_view type, uint32_t id, uint16_t language = 0);
bool hasResource(std::string_view type, uint32_t id, uint16_t language = 0);
// The languages of a resource, in registration order.
std::vector<uint16_t> resourceLanguages(std::string_view type, uint32_t id);

}  // namespace os
