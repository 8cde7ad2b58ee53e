#pragma once
// Runs the host's own programs (sfdisk, mkfs.fat, mtools, fsck.fat, QEMU) from tests. Test code
// only: these are the independent referees and builders of our disk images.
#include <string>
#include <string_view>
#include <vector>

namespace zdtest {

struct ToolResult {
    int exitCode = -1;   // -1 when the program could not be started or was killed
    std::string output;  // standard output and standard error, interleaved
};

// Full path of a host program: searched in PATH, then in /usr/sbin and /sbin (where the
// file system tools live, often outside a normal user's PATH). Empty when there is none.
std::string findHostTool(std::string_view name);

// Runs args[0] (looked up with findHostTool) with the other arguments; `input` is written to
// its standard input. Waits for it to end.
ToolResult runHostTool(const std::vector<std::string>& args, std::string_view input = {});

// Runs a shell command line (sh -c), for pipes, redirections and environment settings.
ToolResult runShellCommand(const std::string& commandLine);

// `text` single-quoted for the shell.
std::string shellQuoted(const std::string& text);

}  // namespace zdtest
