#pragma once
// The values datakite-format's options take, each parsed or checked on its own: sizes, the two
// geometries, firmware version, serial number, volume label and Windows family. Every function
// answers an error text, empty when the value is good; outputs are set only then.
#include <cstdint>
#include <string>
#include <string_view>

#include "machine/sim/Family.h"
#include "machine/sim/key/KeySettings.h"

namespace dkformat {

constexpr uint32_t kSectorBytes = 512;

// Bytes ("1048576"), with a binary suffix K, M or G ("64M"), or sectors with s ("250000s"):
// a whole number of sectors, at least one and at most 2^32 - 1.
std::string ParseSize(std::string_view text, uint32_t& sectors);

// "C/H/S" as the key's MODE SENSE reports it: cylinders 0-65535, heads and sectors per track
// 0-255. Zeros are allowed: a key may report them.
std::string ParseKeyGeometry(std::string_view text, machine::sim::KeyGeometry& geometry);

// "H/S" for the format request: heads 1-255, sectors per track 1-63 (the partition entry holds
// the sector number in six bits).
struct CustomGeometry {
    uint8_t heads = 0;
    uint16_t sectorsPerTrack = 0;
};
std::string ParseCustomGeometry(std::string_view text, CustomGeometry& geometry);

// "X.YY", optionally followed by one letter ("4.30", "2.51", "4.30A").
std::string CheckFirmware(std::string_view text);

// 1 to 16 printable ASCII characters without blanks.
std::string CheckSerial(std::string_view text);

// The window's label rules: at most 11 characters of code page 850, none of
// * " : ; | \ / = + ? > < [ ] . , (refused with the window's own text); an empty label is
// allowed. No case is changed: the label goes to the key as given.
std::string CheckLabel(std::string_view text);

// 0 to 15, the flags GetDeviceFlags reports (3: state 1, 2: state 2, 4 and 8: the two status
// bytes); bit 0 alone is no state a key reports.
std::string ParseDeviceFlags(std::string_view text, uint32_t& flags);
// How fast the simulated PC's clock runs against real time (tests run it at 0.01).
std::string ParseTimeScale(std::string_view text, double& scale);

// The language of the application's texts the tool prints.
constexpr uint16_t kTextLanguage = 1033;

// 98, 98se, me, nt4, 2000sp2, 2000 or xp, in any case.
std::string ParseFamily(std::string_view text, machine::sim::Family& family);

}  // namespace dkformat
