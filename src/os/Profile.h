#pragma once
// Private profile (INI) files, with the behaviour of the classic profile functions: sections and
// keys match without regard to case, a section name may hold any characters ("http://..."), and a
// file name without a folder lives in the profile folder.
#include <filesystem>
#include <string>
#include <string_view>

namespace os {

// The leading decimal number of the value (optional sign); defaultValue when the file, section
// or key is missing; 0 when the value does not start with a number.
int getPrivateProfileInt(std::string_view section, std::string_view key, int defaultValue,
                         std::string_view fileName);
// Sets (creating file and section as needed) the key's value; false when it cannot be written.
bool writePrivateProfileString(std::string_view section, std::string_view key,
                               std::string_view value, std::string_view fileName);

// The folder of profile files: by default the user's XDG config folder.
void setProfileFolder(const std::filesystem::path& folder);
std::filesystem::path profileFolder();

}  // namespace os
