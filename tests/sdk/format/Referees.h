#pragma once
// Independent readers of our images: fsck.fat (dosfstools) and mtools, run as processes on image
// files that a fake key writes out, through the tests' common host-tool runner.
#include "common/FatCheck.h"
#include "common/HostTool.h"
#include "common/ScratchFolder.h"

namespace fmt_test {

using CommandResult = zdtest::ToolResult;
using ScratchFolder = zdtest::ScratchFolder;

// A shell command line's exit code and output.
inline CommandResult RunCommand(const std::string& commandLine) {
    return zdtest::runShellCommand(commandLine);
}

// Single-quoted for the shell.
inline std::string Quoted(const std::string& text) { return zdtest::shellQuoted(text); }

using zdtest::FsckRemarks;

}  // namespace fmt_test
