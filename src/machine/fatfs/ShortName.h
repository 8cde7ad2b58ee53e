#pragma once
// 8.3 file names and their 11-byte directory form ("COMMAND.COM" is "COMMAND COM"). The
// simulated file system writes no long names, so only names that fit 8.3 are valid: one to eight
// characters, optionally a full stop and one to three more; letters, digits and
// ! # $ % & ' ( ) - @ ^ _ ` { } ~. Lower-case letters are taken as upper case, as DOS does.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace machine::fat {

using DirName = std::array<uint8_t, 11>;

// False (out untouched) when name is not a valid 8.3 name.
bool toDirName(std::string_view name, DirName& out);

// The components of a path below the volume's root: "\SUB\FILE.TXT", "SUB/FILE.TXT". Empty
// components (a doubled or trailing separator) make the path invalid; false then.
bool splitPath(std::string_view path, std::vector<std::string_view>& components);

}  // namespace machine::fat
