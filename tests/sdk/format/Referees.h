#pragma once
// Independent readers of our images: fsck.fat (dosfstools) and mtools, run as processes on image
// files that a fake key writes out.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "common/FatCheck.h"
#include "common/ScratchFolder.h"

namespace fmt_test {

struct CommandResult {
    int exitCode = -1;
    std::string output;  // standard output and standard error together
};

// Runs a shell command line.
CommandResult RunCommand(const std::string& commandLine);

// Single-quoted for the shell.
std::string Quoted(const std::filesystem::path& path);

using ScratchFolder = zdtest::ScratchFolder;

using zdtest::FsckRemarks;

}  // namespace fmt_test
