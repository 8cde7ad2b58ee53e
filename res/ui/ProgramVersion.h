#pragma once
// What every program of the project prints for --version: its own name, the product and the
// release. The release comes from the project's version, so that no program carries its own.
#include <string>
#include <string_view>

namespace zdversion {

// "datakite-format (Zuzu Doduzir) 1.0.6.27\n" for "datakite-format".
std::string VersionText(std::string_view program);

}  // namespace zdversion
