#pragma once
// Reads one named section of an ELF file (32 or 64 bit, little-endian): our programs carry their
// version record in a section of their own.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace machine {

// Sections larger than this are not read: a version record is a few hundred bytes.
constexpr uint64_t kMaxElfSectionSize = 1u << 20;

// The bytes of the first section named name; none when the file cannot be read, is no ELF file
// of a kind we read, has no such section, or its headers point outside the file.
std::optional<std::vector<uint8_t>> readElfSection(const std::filesystem::path& file,
                                                   const std::string& name);

}  // namespace machine
