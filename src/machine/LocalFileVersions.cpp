/*
 * Reads the version records of local files from their ELF version section.
 */
#include "machine/LocalFileVersions.h"

#include <filesystem>
#include <fstream>

#include "machine/ElfSection.h"
#include "machine/VersionSection.h"

namespace machine {

bool LocalFileVersions::canOpen(const std::string& path) {
    std::error_code ec;
    // The error_code overload keeps a missing path or a permission failure from throwing.
    // Directories and empty paths count as not openable.
    if (path.empty() || !std::filesystem::is_regular_file(path, ec)) return false;
    std::ifstream in(path, std::ios::binary);
    return static_cast<bool>(in);
}

std::optional<FileVersionResource> LocalFileVersions::read(const std::string& path) {
    if (!canOpen(path)) return std::nullopt;
    // A file that is not ELF, or that lacks the section, yields no record.
    const auto bytes = readElfSection(path, kVersionSectionName);
    if (!bytes) return std::nullopt;
    return parseVersionSection(
        std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
}

}  // namespace machine
