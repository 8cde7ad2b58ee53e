#pragma once
// Drive letters of the USB disks, as the NT family hands them out: C: is the system's own
// (the root file system), removable disks take the lowest free letter from E: on, in the order
// they arrive, and keep it while plugged. A letter comes free when its disk goes. Other disks
// get none. Not thread-safe: the device table guards it.
#include <map>
#include <optional>
#include <string>

namespace machine::linuxhost {

class DriveLetters {
public:
    static constexpr char kSystemLetter = 'C';
    static constexpr char kFirstKeyLetter = 'E';

    // The disk's letter (its name, "sdb"), given now when it has none; none when every letter
    // is taken.
    std::optional<char> assign(const std::string& disk);
    std::optional<char> letterOf(const std::string& disk) const;
    std::optional<std::string> diskAt(char letter) const;
    // The disk's letter, now free; none when it had none.
    std::optional<char> release(const std::string& disk);
    // Bit 0 = A: the system letter and every assigned one.
    uint32_t mask() const;

private:
    std::map<char, std::string> disks_;
};

}  // namespace machine::linuxhost
