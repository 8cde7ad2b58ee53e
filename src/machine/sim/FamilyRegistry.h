#pragma once
// The registry contents every PC of a family has, before a description adds its own.
#include "machine/Registry.h"
#include "machine/sim/Family.h"

namespace machine::sim {

void seedFamilyRegistry(Registry& registry, const FamilyInfo& family);

// Where the NT family keeps its version texts, the service pack among them.
inline constexpr const char* kNtCurrentVersionKey = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";
inline constexpr const char* k9xCurrentVersionKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion";

}  // namespace machine::sim
