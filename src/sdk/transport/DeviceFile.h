#pragma once
// An open device of a key: opens it under one of its device paths and owns the handle. The path
// kind picks the volume: any volume of the key (kind 0, the one of a given drive index, or the
// first), its removable-disk volume (6) or its CD-ROM volume (2). Each family has its own path:
// "\\.\E:" on Windows 2000 and XP, the driver's symbolic name on Windows 98 and 98 SE, the ASPI
// address on Windows Me (no file is opened there); NT 4 and unrecognised systems have none.
//
// Paths are built from the key's drive mask at every open, so a key whose drive letters have
// changed is never reached under a letter it no longer has.
#include <cstdint>
#include <memory>
#include <string>

#include "machine/Handle.h"

namespace machine {
class Machine;
}

namespace sdk {

class DeviceRecord;

constexpr uint32_t kPathKindAny = 0;
constexpr uint32_t kPathKindCdRom = 2;
constexpr uint32_t kPathKindRemovable = 6;

constexpr uint32_t kAccessReadWrite = 0xC0000000;  // GENERIC_READ | GENERIC_WRITE
constexpr uint32_t kShareReadWrite = 3;            // FILE_SHARE_READ | FILE_SHARE_WRITE

class DeviceFile {
public:
    explicit DeviceFile(const DeviceRecord* device, bool closeOnDestroy = true,
                        uint32_t desiredAccess = kAccessReadWrite,
                        uint32_t shareMode = kShareReadWrite);
    ~DeviceFile();
    DeviceFile(const DeviceFile&) = delete;
    DeviceFile& operator=(const DeviceFile&) = delete;

    // Opens under the path of kind (for kind 0, drive index, or -1 for the first drive); an
    // open DeviceFile answers its handle unchanged. kInvalidHandle when it cannot be opened.
    machine::Handle Open(uint32_t kind, int index = -1);
    bool IsOpen() const { return handle_ != machine::kInvalidHandle; }
    void Close();

    machine::Handle Handle() const { return handle_; }
    uint32_t PathKind() const { return pathKind_; }
    // The path of the last Open (empty when none could be built).
    const std::string& Path() const { return path_; }

    // The path of kind and index on the current machine and platform; empty when there is none.
    static std::string BuildPath(const DeviceRecord& device, uint32_t kind, int index,
                                 uint32_t platformType);

private:
    const DeviceRecord* device_;
    bool closeOnDestroy_;
    uint32_t desiredAccess_;
    uint32_t shareMode_;
    uint32_t pathKind_ = kPathKindAny;
    machine::Handle handle_ = machine::kInvalidHandle;
    bool aspiAddress_ = false;  // Windows Me: the handle is an address, not an open file
    std::string path_;
    std::shared_ptr<machine::Machine> machine_;  // the machine the handle belongs to
};

}  // namespace sdk
