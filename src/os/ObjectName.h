#pragma once
// How the name of a cross-process object (named mutex, single-instance channel) becomes a name
// the system accepts: the object namespace and the name, each with every byte outside a small
// safe set escaped, so that two different names never meet; names too long for the system are
// replaced by a digest of namespace and name.
#include <cstddef>
#include <string>
#include <string_view>

namespace os {

// "<prefix><namespace>.<name>", escaped, at most maxLength bytes.
std::string systemObjectName(std::string_view prefix, std::string_view name, size_t maxLength);

}  // namespace os
