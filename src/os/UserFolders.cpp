#include "os/UserFolders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "os/PrivateSpace.h"

namespace os {
namespace {

namespace fs = std::filesystem;

// $HOME, else the password database's entry; the temporary folder when neither names one.
fs::path homeFolder() {
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0') return home;
    passwd entry{};
    passwd* found = nullptr;
    std::vector<char> buffer(16384);
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 &&
        found != nullptr && found->pw_dir != nullptr) {
        return found->pw_dir;
    }
    return {};
}

// A relative XDG value is to be ignored, as the base directory rules say.
fs::path xdgFolder(const char* variable, const char* homeRelative) {
    if (const char* xdg = std::getenv(variable); xdg != nullptr && xdg[0] == '/') return xdg;
    const fs::path home = homeFolder();
    if (home.empty()) return fs::temp_directory_path();
    return home / homeRelative;
}

}  // namespace

fs::path userConfigFolder() {
    if (const auto space = privateSpace()) return *space / "config";
    return xdgFolder("XDG_CONFIG_HOME", ".config");
}

fs::path userCacheFolder() {
    if (const auto space = privateSpace()) return *space / "cache";
    return xdgFolder("XDG_CACHE_HOME", ".cache");
}

fs::path userStateFolder() {
    if (const auto space = privateSpace()) return *space / "state";
    return xdgFolder("XDG_STATE_HOME", ".local/state");
}

}  // namespace os
