/*
 * Looks up a string value in a version record's string tables.
 */
#include "machine/FileVersion.h"

namespace machine {

std::optional<std::string> FileVersionResource::find(uint16_t language, uint16_t codePage,
                                                     const std::string& key) const {
    // Tables are tried in order. A table of the right language and code page that lacks key does
    // not stop the search, so a later table with the same pair can still answer.
    for (const VersionStringTable& table : stringTables) {
        if (table.language != language || table.codePage != codePage) continue;
        const auto it = table.values.find(key);
        if (it != table.values.end()) return it->second;
    }
    return std::nullopt;
}

}  // namespace machine
