#pragma once
// Private profile (INI) files, with the behaviour of the classic profile functions: sections and
// keys match without regard to case, a section name may hold any characters ("http://..."), and a
// file name without a folder lives in the profile folder.
#include <filesystem>
#include <string>
#include <string_view>

namespace os {

// Names match without regard to ASCII case. Files are rewritten whole through a temporary file,
// so a failed write never leaves a damaged file; the lines it does not change stay as they were.

// The leading decimal number of the value (optional sign, saturated to the int range);
// defaultValue when the file, section or key is missing or the value is empty; 0 when the value
// does not start with a number.
int getPrivateProfileInt(std::string_view section, std::string_view key, int defaultValue,
                         std::string_view fileName);
// Sets (creating folder, file and section as needed) the key's value, in place when the key
// exists. False when it cannot be written, or when a name or the value would break the file's
// structure (a line break anywhere, an empty key or one holding '=').
bool writePrivateProfileString(std::string_view section, std::string_view key,
                               std::string_view value, std::string_view fileName);

// The folder of profile files: by default $XDG_CONFIG_HOME, else $HOME/.config. A file name
// that is not an absolute path is taken inside it. An empty folder restores the default.
void setProfileFolder(const std::filesystem::path& folder);
std::filesystem::path profileFolder();

}  // namespace os
