#pragma once
// Version records of files, as the version-information calls of the platform give them: the two
// version quadruples of the fixed part and string tables keyed by language and code page.
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace machine {

struct VersionStringTable {
    uint16_t language = 0x0409;
    uint16_t codePage = 0x04B0;
    std::map<std::string, std::string> values;  // "ProductVersion" -> "1.0.6.27", ...
};

struct FileVersionResource {
    // Absent when the record has no root block (the fixed-information query fails).
    std::optional<std::array<uint16_t, 4>> fileVersion;
    std::optional<std::array<uint16_t, 4>> productVersion;
    std::vector<VersionStringTable> stringTables;

    // The value of key in the table of exactly this language and code page.
    std::optional<std::string> find(uint16_t language, uint16_t codePage,
                                     const std::string& key) const;
};

class FileVersions {
public:
    virtual ~FileVersions() = default;

    // True when path names a file that can be opened for reading.
    virtual bool canOpen(const std::string& path) = 0;
    // The file's version record; none when the file has none or it cannot be read.
    virtual std::optional<FileVersionResource> read(const std::string& path) = 0;
};

}  // namespace machine
