#pragma once
// Whole-value reads and writes over the handle-based registry interface: open, size, read (or
// create, write), close. Result codes are the registry's own.
#include <string>

#include "machine/Registry.h"
#include "machine/RegistryValue.h"

namespace machine {

// Reads the value name of the key path below root; out is left untouched on failure.
long readRegistryValue(Registry& registry, RegKey root, const std::string& path,
                       const std::string& name, RegistryValue& out);
// Creates the key path below root as needed and sets the value.
long writeRegistryValue(Registry& registry, RegKey root, const std::string& path,
                        const std::string& name, const RegistryValue& value);
// Creates the key path below root (and its parents) without values.
long createRegistryKey(Registry& registry, RegKey root, const std::string& path);

}  // namespace machine
