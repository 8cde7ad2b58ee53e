#pragma once
// A file's version record: the two version quadruples and five texts of its version
// information, of the one language and code page the program reads (0409, 04B0).
#include <array>
#include <cstdint>
#include <string>

namespace desklib {

struct SHVersionRecord {
    std::array<uint16_t, 4> fileVersion{};     // major, minor, build, revision
    std::array<uint16_t, 4> productVersion{};
    // Each at most 255 characters; empty when the record has no such text.
    std::string fileVersionText;
    std::string productVersionText;
    std::string companyName;
    std::string originalFilename;
    std::string productName;
};

class SHVersionInfo {
public:
    static constexpr size_t kMaxText = 255;

    // Reads the record of the file at path (surrounding white space ignored). False when the
    // file cannot be opened or has no version record with its fixed part; record is then left
    // as it was.
    static bool Read(const std::string& path, SHVersionRecord& record);
    // The product version as "a.b.c.d"; empty when it cannot be read.
    static std::string GetProductVersionText(const std::string& path);
};

}  // namespace desklib
