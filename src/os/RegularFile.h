#pragma once
// Reading a file the program keeps its own data in (preferences and the like). Only a regular
// file counts: a FIFO, a directory or a device under that name is taken for no file, never
// opened in a way that waits for a writer or reads without end.
#include <filesystem>
#include <optional>
#include <string>

namespace os {

// The file's whole content; nullopt when it is missing, unreadable or not a regular file.
std::optional<std::string> readRegularFile(const std::filesystem::path& path);

}  // namespace os
