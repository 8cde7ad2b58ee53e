#pragma once
// A private space for a process and everything it starts: its cross-process names (named
// mutexes, the single-instance channel) in a namespace of their own, and its config and cache
// folders under one root folder. The space is carried in the environment (ZD_PRIVATE_SPACE), so
// that the programs a test starts live in the test's space: a copy of the program that a person
// runs on the same machine never meets them, and neither do two test runs. A program started
// by a person is in no private space and keeps the real names and folders.
#include <filesystem>
#include <optional>
#include <string>

namespace os {

// Enters the space rooted at root (an absolute folder, made if missing) for this process and
// the processes it starts. Call it before any other thread starts.
void enterPrivateSpace(const std::filesystem::path& root);
// The root of the space this process lives in, if any.
std::optional<std::filesystem::path> privateSpace();
// The namespace of cross-process names in that space.
std::string privateSpaceNamespace(const std::filesystem::path& root);

}  // namespace os
