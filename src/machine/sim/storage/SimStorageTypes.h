#pragma once
// The simulated storage stack's own records (private to its implementation files).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "machine/fatfs/FatVolume.h"
#include "machine/sim/storage/SimStorageStack.h"

namespace machine::sim {

// The PC's own disk; it is always there and always in use by the system.
constexpr char kSystemDrive = 'C';

inline char upperLetter(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

// The letter of a root text "E:\" or "E:"; 0 for anything else.
inline char rootLetter(const std::string& root) {
    if (root.size() < 2 || root.size() > 3 || (root.size() == 3 && root[2] != '\\')) return 0;
    const int index = driveIndexOf(root);
    return index < 0 ? 0 : static_cast<char>('A' + index);
}

// Whether a command block writes sectors (WRITE(10)).
inline bool isSectorWrite(const std::vector<uint8_t>& cdb) {
    return !cdb.empty() && cdb[0] == 0x2A;
}

struct SimStorageStack::Volume {
    char letter = 0;
    VolumeKind kind = VolumeKind::RemovableDisk;
    AttachedKeyId key = 0;
    size_t lun = 0;
    std::shared_ptr<SimKey> unit;
    Handle lockedBy = kInvalidHandle;
    bool dismountFails = false;
    // The file system on a removable volume: mounted on first use, dismounted by a dismount
    // request or a write to the key's sectors from outside it, mounted again on the next use.
    std::shared_ptr<fat::FatVolume> fs;
    bool statusChangesFail = false;  // setFileStatus on its files is refused
};

struct SimStorageStack::AttachedKey {
    AttachedKeyId id = 0;
    KeyAttachment attachment;
    std::string serial;  // 16 characters
    std::string symbolicName;
};

struct SimStorageStack::OpenFile {
    enum class Kind {
        SystemVolume,  // "\\.\C:"
        KeyVolume,     // "\\.\E:"
        KeyDevice,     // the Windows 98 driver's symbolic name
        File,          // "E:\QORBIO.COM", a file on a key's volume
    };
    Kind kind = Kind::KeyVolume;
    std::string path;
    char letter = 0;         // volumes
    AttachedKeyId key = 0;   // key volumes and devices: the key it was opened on
    uint32_t access = 0;
    uint32_t share = 0;
    // Files: the volume's file system and the file's handle there.
    std::shared_ptr<fat::FatVolume> fs;
    fat::FileHandle fatFile = 0;
};

struct SimStorageStack::Hold {
    char letter = 0;
    AttachedKeyId key = 0;
    uint32_t access = 0;
    uint32_t share = 0;
};

struct SimStorageStack::Target {
    OpenFile::Kind kind = OpenFile::Kind::KeyVolume;
    char letter = 0;
    AttachedKeyId key = 0;
};

}  // namespace machine::sim
