#pragma once
// The one guest every case of this program shares (a boot costs seconds): three virtual
// Datakites, a plain USB stick and the system disk. Key 0 has settings far from the defaults
// (for the reply table), key 1 takes reads and writes, key 2 is pulled out.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "GuestMachine.h"
#include "machine/sim/key/KeySettings.h"

namespace zdguest {

struct SharedGuest {
    static constexpr size_t kTableKey = 0;
    static constexpr size_t kReadWriteKey = 1;
    static constexpr size_t kPulledKey = 2;

    // Key 0's settings, written out as the simulated PC's key is given them.
    static machine::sim::KeySettings tableKeySettings();
    static std::vector<std::string> tableKeyOptions();
    static const char* serialOf(size_t key);
    // What the host wrote into key 0's image at LBA 0 and key 1's at kHostPatternLba.
    static std::vector<uint8_t> hostPattern(uint32_t sectors, uint8_t seed);
    static constexpr uint32_t kHostPatternLba = 4096;

    // The guest; null (and error set) when it could not boot.
    static GuestMachine* get();
    static const std::string& error();
    static std::filesystem::path commandLog(size_t key);
    static std::filesystem::path image(size_t key);
    // Shell functions for scripts: zd_nodes SERIAL prints "sdX sgN hidrawN" of a key.
    static std::string shellHelpers();
    // Ends the guest; the devices' exit statuses.
    static std::vector<std::optional<int>> finish();
};

}  // namespace zdguest
