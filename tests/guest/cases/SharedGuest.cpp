/*
 * Builds the one guest the cases share, lazily and once. The first get makes a temporary folder,
 * writes host patterns into key 0's image, key 1's image and the stick, then boots three virtual
 * keys, the stick and the probe program. All of this lives in a function-local State, so every
 * caller sees the same guest, error and folder. finish shuts the guest down and deletes the
 * folder, so it belongs after the last get.
 */
#include "SharedGuest.h"

#include <fstream>
#include <iostream>
#include <memory>

#include "KeyNodes.h"

namespace zdguest {

namespace fs = std::filesystem;

namespace {

// 16384 sectors of 512 bytes make the 8 MiB that "--size 8M" in tableKeyOptions also gives.
constexpr uint32_t kTableKeySectors = 16384;  // 8 MiB

struct State {
    fs::path folder;
    std::unique_ptr<GuestMachine> guest;
    std::string error;
    bool tried = false;
};

State& state() {
    static State s;
    return s;
}

// Opening in append mode creates a missing file without truncating an existing one; resize_file
// then fixes its length at sectors * 512 before the bytes go in at lba * 512.
void writeAt(const fs::path& image, uint64_t sectors, uint32_t lba,
             const std::vector<uint8_t>& bytes) {
    { std::ofstream create(image, std::ios::app); }
    fs::resize_file(image, sectors * 512);
    std::fstream f(image, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(static_cast<std::streamoff>(lba) * 512);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

machine::sim::KeySettings SharedGuest::tableKeySettings() {
    machine::sim::KeySettings s;
    s.sectorCount = kTableKeySectors;
    s.geometry = {4, 32, 100};
    s.firmware = "4.31A";
    s.serial = serialOf(kTableKey);
    s.writeProtected = true;
    s.privateZoneOpen = true;
    s.deviceStatus = {0, 1u << 16 | 1u << 8};  // device flags 4 and 8
    s.notReadyMsAfterFormatDone = 1000;
    return s;
}

std::vector<std::string> SharedGuest::tableKeyOptions() {
    return {"--size", "8M", "--geometry", "100/4/32", "--firmware", "4.31A", "--serial",
            serialOf(kTableKey), "--write-protected", "--private-zone-open", "--device-flags",
            "12"};
}

// key must be kTableKey, kReadWriteKey or kPulledKey (0 to 2).
const char* SharedGuest::serialOf(size_t key) {
    static const char* const kSerials[] = {"VDK0000000000042", "DK0123456789ABCD",
                                           "PULL000000000002"};
    return kSerials[key];
}

// Each byte is the top 8 bits of a linear congruential state seeded from seed, so the same
// (sectors, seed) always yields the same bytes and tests can recompute what the host wrote.
std::vector<uint8_t> SharedGuest::hostPattern(uint32_t sectors, uint8_t seed) {
    std::vector<uint8_t> bytes(size_t{sectors} * 512);
    uint32_t x = 0x9E3779B9u ^ seed;
    for (uint8_t& b : bytes) {
        x = x * 1664525u + 1013904223u;
        b = static_cast<uint8_t>(x >> 24);
    }
    return bytes;
}

fs::path SharedGuest::commandLog(size_t key) {
    return state().folder / ("key" + std::to_string(key) + ".commands");
}

fs::path SharedGuest::image(size_t key) {
    return state().folder / ("key" + std::to_string(key) + ".img");
}

GuestMachine* SharedGuest::get() {
    State& s = state();
    // A failed boot is not retried: tried stays set and later calls return null with the same
    // error.
    if (s.tried) return s.guest.get();
    s.tried = true;
    char name[] = "/tmp/zd-guest-keys.XXXXXX";
    s.folder = ::mkdtemp(name);
    writeAt(image(kTableKey), kTableKeySectors, 0, hostPattern(1, 0));
    // 32768 sectors make a 16 MiB image, with 8 patterned sectors at LBA 4096.
    writeAt(image(kReadWriteKey), 32768, kHostPatternLba, hostPattern(8, 1));
    const fs::path stick = s.folder / "stick.img";
    writeAt(stick, 16384, 0, hostPattern(1, 2));

    GuestSpec spec;
    spec.keys.push_back({image(kTableKey), tableKeyOptions(), commandLog(kTableKey)});
    spec.keys.push_back({image(kReadWriteKey), {}, commandLog(kReadWriteKey)});
    // No image is written here: the device creates a 4 MiB one, and this key keeps no command log.
    spec.keys.push_back({image(kPulledKey), {"--size", "4M", "--serial", serialOf(kPulledKey)},
                         {}});
    spec.sticks.push_back(stick);
    spec.programs.push_back(ZD_GUEST_PROBE);
    s.guest = GuestMachine::boot(spec, s.error);
    if (s.guest) {
        std::cout << "[ guest    ] booted in " << s.guest->bootTime().count() << " ms\n";
    }
    return s.guest.get();
}

const std::string& SharedGuest::error() { return state().error; }

std::string SharedGuest::shellHelpers() { return keyNodeShellHelpers(); }

// Returns no statuses when no guest booted; the error_code keeps a failed folder removal from
// throwing.
std::vector<std::optional<int>> SharedGuest::finish() {
    State& s = state();
    std::vector<std::optional<int>> statuses;
    if (s.guest) statuses = s.guest->shutdown();
    s.guest.reset();
    std::error_code ec;
    if (!s.folder.empty()) fs::remove_all(s.folder, ec);
    return statuses;
}

}  // namespace zdguest
