#pragma once
// Independent readers of our images: fsck.fat (dosfstools) and mtools, run as processes on image
// files that a fake key writes out.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace fmt_test {

struct CommandResult {
    int exitCode = -1;
    std::string output;  // standard output and standard error together
};

// Runs a shell command line.
CommandResult RunCommand(const std::string& commandLine);

// Single-quoted for the shell.
std::string Quoted(const std::filesystem::path& path);

// A fresh folder for one test's images, removed with the object.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

// The lines of fsck.fat's output that are remarks about the volume (not its banner or summary).
std::vector<std::string> FsckRemarks(const std::string& output);

}  // namespace fmt_test
