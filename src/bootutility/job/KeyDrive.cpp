/*
 * Reads the key's drive roots from the SDK, each a three-character "X:\" text packed back to back.
 * It also works out, from the command line and the current directory, the root the program started
 * from, so the job can compare the two.
 */
#include "bootutility/job/KeyDrive.h"

#include <cctype>
#include <cstring>

#include "sdk/core/Facade.h"

namespace bootutility::job {

namespace {

constexpr size_t kRootLength = 3;  // "E:\"
constexpr uint32_t kDriveTextSize = 260;

bool HasDrive(const std::string& path) {
    return path.size() >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0]));
}

std::string FirstWord(const std::string& commandLine) {
    const size_t start = commandLine.find_first_not_of(' ');
    if (start == std::string::npos) return {};
    if (commandLine[start] == '"') {
        const size_t end = commandLine.find('"', start + 1);
        // A quote that is never closed takes the rest of the line.
        return commandLine.substr(start + 1, end == std::string::npos ? std::string::npos
                                                                       : end - start - 1);
    }
    const size_t end = commandLine.find_first_of(" \t", start);
    return commandLine.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

}  // namespace

std::string KeyRoots(const sdk::DeviceHandle& key) {
    char text[kDriveTextSize] = {};
    // The whole buffer is offered, so strnlen bounds the read even when no zero terminates the
    // text.
    uint32_t length = sizeof text;
    if (sdk::GetDriveLetters(key, text, &length) != sdk::kResultSuccess) return {};
    return std::string(text, strnlen(text, sizeof text));
}

std::string FirstRoot(const std::string& roots) {
    return roots.size() < kRootLength ? std::string() : roots.substr(0, kRootLength);
}

std::string ProgramRoot(const std::string& commandLine, const std::string& currentDirectory) {
    std::string path = FirstWord(commandLine);
    const bool network = path.rfind("\\\\", 0) == 0;
    if (!HasDrive(path) && !network && HasDrive(currentDirectory))
        path = currentDirectory.substr(0, 2) + "\\";
    const size_t slash = path.find('\\');
    // A share path "\\server\share\zd.exe" cuts to "\", which RunsFromKey then rejects by its
    // length.
    return slash == std::string::npos ? path : path.substr(0, slash + 1);
}

bool RunsFromKey(const std::string& programRoot, const std::string& keyRoots) {
    if (programRoot.size() != kRootLength || !HasDrive(programRoot) || programRoot[2] != '\\')
        return false;
    const auto letter = std::toupper(static_cast<unsigned char>(programRoot[0]));
    // Steps one root at a time, so a trailing fragment shorter than a root is ignored. For
    // example, "e:\" against "D:\E:\" matches at offset 3.
    for (size_t at = 0; at + kRootLength <= keyRoots.size(); at += kRootLength) {
        if (std::toupper(static_cast<unsigned char>(keyRoots[at])) == letter) return true;
    }
    return false;
}

}  // namespace bootutility::job
