#pragma once
// The version record our programs carry in the ELF section ".zd_version": plain text, so that
// `readelf -p .zd_version` shows it, in lines
//   ZDVERSIONINFO 1
//   FILEVERSION 1.0.6.27
//   PRODUCTVERSION 1.0.6.27
//   BLOCK 040904b0          (language and code page of the strings that follow)
//   ProductVersion=1.0.6.27
// ending at the first NUL.
#include <optional>
#include <string_view>

#include "machine/FileVersion.h"

namespace machine {

constexpr const char* kVersionSectionName = ".zd_version";

// None when the text is not such a record; a malformed record is no record.
std::optional<FileVersionResource> parseVersionSection(std::string_view text);

}  // namespace machine
