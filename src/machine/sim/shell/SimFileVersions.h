#pragma once
// Version records of the simulated PC's files (a Windows 98 storage driver, ...). A path that no
// simulated file has is looked up on the real file system, where our own programs live.
#include <map>
#include <mutex>
#include <string>

#include "machine/FileVersion.h"
#include "machine/LocalFileVersions.h"

namespace machine::sim {

class SimFileVersions : public FileVersions {
public:
    // A simulated file at path (matched without regard to case), with this record or none.
    void addFile(const std::string& path, std::optional<FileVersionResource> record);
    void removeFile(const std::string& path);

    bool canOpen(const std::string& path) override;
    std::optional<FileVersionResource> read(const std::string& path) override;

    // A record with both quadruples and one string table (0409/04B0 unless told otherwise).
    static FileVersionResource record(std::array<uint16_t, 4> fileVersion,
                                      std::array<uint16_t, 4> productVersion,
                                      std::map<std::string, std::string> strings = {},
                                      uint16_t language = 0x0409, uint16_t codePage = 0x04B0);

private:
    static std::string key(const std::string& path);

    std::mutex mutex_;
    std::map<std::string, std::optional<FileVersionResource>> files_;
    LocalFileVersions local_;
};

}  // namespace machine::sim
