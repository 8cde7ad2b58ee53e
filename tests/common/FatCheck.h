#pragma once
// Helpers for letting fsck.fat judge a volume inside a disk image.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace zdtest {

// A sparse copy of `count` 512-byte sectors from `first` on, for fsck.fat, which takes no
// offset. False when the image cannot be read or the copy written.
bool CopySectors(const std::filesystem::path& from, uint64_t first, uint64_t count,
                 const std::filesystem::path& to);

// fsck.fat's lines other than its banner, its "N files, used/total clusters" summary and blank
// lines: its remarks about the volume.
std::vector<std::string> FsckRemarks(const std::string& output);

// The clusters in use and in all from fsck.fat's summary line; false when it has none.
bool FsckClusters(const std::string& output, uint32_t& used, uint32_t& total);

}  // namespace zdtest
