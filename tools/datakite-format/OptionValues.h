#pragma once
// The values datakite-format's options take, each parsed or checked on its own: the key's
// (KeyOptionValues.h), the custom geometry, volume label, time scale and Windows family. Every
// function answers an error text, empty when the value is good; outputs are set only then.
#include <cstdint>
#include <string>
#include <string_view>

#include "KeyOptionValues.h"
#include "machine/sim/Family.h"

namespace dkformat {

// "H/S" for the format request: heads 1-255, sectors per track 1-63 (the partition entry holds
// the sector number in six bits).
struct CustomGeometry {
    uint8_t heads = 0;
    uint16_t sectorsPerTrack = 0;
};
std::string ParseCustomGeometry(std::string_view text, CustomGeometry& geometry);

// The window's label rules: at most 11 characters of code page 850, none of
// * " : ; | \ / = + ? > < [ ] . , (refused with the window's own text); an empty label is
// allowed. No case is changed: the label goes to the key as given.
std::string CheckLabel(std::string_view text);

// How fast the simulated PC's clock runs against real time (tests run it at 0.01).
std::string ParseTimeScale(std::string_view text, double& scale);

// The language of the application's texts the tool prints.
constexpr uint16_t kTextLanguage = 1033;

// 98, 98se, me, nt4, 2000sp2, 2000 or xp, in any case.
std::string ParseFamily(std::string_view text, machine::sim::Family& family);

}  // namespace dkformat
