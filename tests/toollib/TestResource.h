#pragma once
// Resources of a test's own, registered beside the program's for the rest of the test program.
// The table keeps the first entry of a type and id, so every fixture takes an id of its own.
#include <deque>
#include <span>
#include <string>

#include "os/Resources.h"

namespace testres {

inline void add(const char* type, uint32_t id, uint16_t language, std::string bytes) {
    static std::deque<std::string> data;
    static std::deque<os::ResourceEntry> entries;
    data.push_back(std::move(bytes));
    entries.push_back({type, id, language, reinterpret_cast<const uint8_t*>(data.back().data()),
                       data.back().size()});
    os::registerResources(std::span(&entries.back(), 1));
}

}  // namespace testres
