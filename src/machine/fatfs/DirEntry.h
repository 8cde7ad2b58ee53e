#pragma once
// One 32-byte directory entry and where it lives on the key.
#include <array>
#include <cstdint>

#include "machine/fatfs/DosTime.h"
#include "machine/LittleEndian.h"

namespace machine::fat {

namespace attr {
constexpr uint8_t kReadOnly = 0x01;
constexpr uint8_t kHidden = 0x02;
constexpr uint8_t kSystem = 0x04;
constexpr uint8_t kVolumeLabel = 0x08;
constexpr uint8_t kDirectory = 0x10;
constexpr uint8_t kArchive = 0x20;
constexpr uint8_t kLongName = 0x0F;  // the four low bits together mark a long-name piece
// The attributes a file's status may change.
constexpr uint8_t kChangeable = kReadOnly | kHidden | kSystem | kArchive;
}  // namespace attr

struct SlotRef {
    uint64_t lba = 0;    // sector holding the entry
    uint32_t index = 0;  // entry within the sector, 0-15
    bool operator==(const SlotRef&) const = default;
};

struct DirEntry {
    std::array<uint8_t, 32> raw{};

    uint8_t* name() { return raw.data(); }
    const uint8_t* name() const { return raw.data(); }
    uint8_t attributes() const { return raw[11]; }
    void setAttributes(uint8_t a) { raw[11] = a; }
    bool isEnd() const { return raw[0] == 0x00; }
    bool isDeleted() const { return raw[0] == 0xE5; }
    bool isLongName() const { return (raw[11] & 0x3F) == attr::kLongName; }
    bool isLabel() const {
        return !isLongName() &&
               (raw[11] & (attr::kVolumeLabel | attr::kDirectory)) == attr::kVolumeLabel;
    }
    bool isDirectory() const { return !isLongName() && (raw[11] & attr::kDirectory) != 0; }
    // A file or folder (not free, not a long-name piece, not the label).
    bool isFileOrFolder() const { return !isEnd() && !isDeleted() && !isLongName() && !isLabel(); }

    uint32_t firstCluster() const { return getLe16(&raw[26]); }
    void setFirstCluster(uint32_t c) { putLe16(&raw[26], static_cast<uint16_t>(c)); }
    uint32_t size() const { return getLe32(&raw[28]); }
    void setSize(uint32_t s) { putLe32(&raw[28], s); }

    DosStamp created() const { return {getLe16(&raw[16]), getLe16(&raw[14]), raw[13]}; }
    void setCreated(const DosStamp& s) {
        raw[13] = s.tenMs;
        putLe16(&raw[14], s.time);
        putLe16(&raw[16], s.date);
    }
    uint16_t accessDate() const { return getLe16(&raw[18]); }
    void setAccessDate(uint16_t d) { putLe16(&raw[18], d); }
    DosStamp modified() const { return {getLe16(&raw[24]), getLe16(&raw[22]), 0}; }
    void setModified(const DosStamp& s) {
        putLe16(&raw[22], s.time);
        putLe16(&raw[24], s.date);
    }
};

}  // namespace machine::fat
