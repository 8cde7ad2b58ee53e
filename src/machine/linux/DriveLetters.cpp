/*
 * Keeps one map from letter to disk name: assign reuses a disk's letter or claims the lowest free
 * one from kFirstKeyLetter to 'Z', release erases it, and mask folds the map and the system letter
 * into a bitmask.
 */
#include "machine/linux/DriveLetters.h"

namespace machine::linuxhost {

std::optional<char> DriveLetters::assign(const std::string& disk) {
    // A disk that already has a letter gets the same one again, so a repeated add never claims a
    // second letter.
    if (const auto letter = letterOf(disk)) return letter;
    for (char letter = kFirstKeyLetter; letter <= 'Z'; ++letter) {
        if (disks_.count(letter) == 0) {
            disks_.emplace(letter, disk);
            return letter;
        }
    }
    return std::nullopt;
}

std::optional<char> DriveLetters::letterOf(const std::string& disk) const {
    for (const auto& [letter, name] : disks_)
        if (name == disk) return letter;
    return std::nullopt;
}

std::optional<std::string> DriveLetters::diskAt(char letter) const {
    const auto it = disks_.find(letter);
    if (it == disks_.end()) return std::nullopt;
    return it->second;
}

std::optional<char> DriveLetters::release(const std::string& disk) {
    const auto letter = letterOf(disk);
    if (letter) disks_.erase(*letter);
    return letter;
}

uint32_t DriveLetters::mask() const {
    // The system letter is always set: C alone gives 0x4, and a disk on E: adds bit 4, giving
    // 0x14.
    uint32_t bits = 1u << (kSystemLetter - 'A');
    for (const auto& entry : disks_) bits |= 1u << (entry.first - 'A');
    return bits;
}

}  // namespace machine::linuxhost
