#pragma once
// The host check of a bootable format: one family of PC boards (an Award BIOS v6.00PG on a board
// whose ACPI maker code is "GBT") starts from a key only with a 6-head, 32-sector geometry.
// Read from the registry of the running Windows family; a value that cannot be read never
// matches.
namespace bootutility::job {

inline constexpr const char* kAffectedBiosVersion = "Award Modular BIOS v6.00PG";
inline constexpr const char* kAffectedBoardMaker = "GBT";

// True when the host is one of the affected boards.
bool CheckHostBios();

}  // namespace bootutility::job
