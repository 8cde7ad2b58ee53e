#pragma once
// The files the simulated PC can read: those in the root of a key's CD-ROM partition (an ISO 9660
// volume), at the drive letter the plug board gave it. Read from the unit's medium at open, as
// the CD file system reads it (nothing shows in the key's command log).
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "machine/Files.h"
#include "machine/sim/key/SimKey.h"

namespace machine::sim {

class SimCdFiles : public Files {
public:
    void mount(char letter, std::shared_ptr<SimKey> unit);
    void unmount(char letter);

    Handle openFileForReading(const std::string& path) override;
    bool readFile(Handle handle, uint8_t* buffer, uint32_t length, uint32_t* read) override;
    bool closeFile(Handle handle) override;

    size_t openHandleCount() const;

private:
    struct OpenFile {
        std::vector<uint8_t> data;
        size_t position = 0;
    };

    mutable std::mutex mutex_;
    std::map<char, std::shared_ptr<SimKey>> units_;
    std::map<Handle, OpenFile> open_;
    Handle nextHandle_ = 0x46000000;  // a range of its own
};

}  // namespace machine::sim
