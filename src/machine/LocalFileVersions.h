#pragma once
// Version records of the files of this computer's file system: our own programs carry theirs in
// the version section (VersionSection.h); other files have none.
#include "machine/FileVersion.h"

namespace machine {

class LocalFileVersions : public FileVersions {
public:
    bool canOpen(const std::string& path) override;
    std::optional<FileVersionResource> read(const std::string& path) override;
};

}  // namespace machine
