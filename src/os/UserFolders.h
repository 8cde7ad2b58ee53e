#pragma once
// The user's own folders, as the XDG base directory rules name them; inside a private space
// (os/PrivateSpace.h), the space's own.
#include <filesystem>

namespace os {

// $XDG_CONFIG_HOME when it is an absolute path, else the home folder's ".config".
std::filesystem::path userConfigFolder();
// $XDG_CACHE_HOME when it is an absolute path, else the home folder's ".cache".
std::filesystem::path userCacheFolder();
// $XDG_STATE_HOME when it is an absolute path, else the home folder's ".local/state".
std::filesystem::path userStateFolder();

}  // namespace os
