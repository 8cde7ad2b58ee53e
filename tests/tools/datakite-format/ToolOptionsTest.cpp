// The command line of datakite-format: every option with good and bad values, and the parser's
// own rules (unknown options, missing values, --name=value, the required image).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ToolOptions.h"

namespace dkformat {
namespace {

using Args = std::vector<std::string>;

// Prepends "--image key.img" so that the required-image rule passes, and each case then tests only
// its own options. The vector is taken by value, so the insertion leaves the case's args
// untouched.
ParsedOptions parse(Args args) {
    args.insert(args.begin(), {"--image", "key.img"});
    return ParseToolOptions(args);
}

// One accepted command line and a predicate on the parsed options. The predicate looks only at the
// fields it names, so only the "defaults" case shows what the other fields hold.
struct GoodCase {
    Args args;
    std::function<bool(const ToolOptions&)> holds;
    const char* what;
};

TEST(ToolOptions, GoodValues) {
    using machine::sim::Family;
    const GoodCase cases[] = {
        {{}, [](const ToolOptions& o) {
             // With nothing but the image, two options are on by default: reuseLayout and
             // writeLabelEntry. Firmware defaults to "4.30" and family to WinXP. Every optional
             // value is empty, and every state flag and deviceFlags is off or zero.
             return o.image == "key.img" && !o.sectors && !o.geometry && o.firmware == "4.30" &&
                    o.label.empty() && o.reuseLayout && !o.activePartition &&
                    o.writeLabelEntry && !o.customGeometry && !o.bootSector &&
                    o.family == Family::WinXP && !o.verbose && !o.bootable &&
                    !o.writeProtected && !o.privateZoneOpen && o.deviceFlags == 0;
         }, "defaults"},
        {{"--size", "250000s"}, [](auto& o) { return o.sectors == 250000u; }, "sectors"},
        {{"--size", "1G"}, [](auto& o) { return o.sectors == 2097152u; }, "GiB"},
        {{"--size", "64m"}, [](auto& o) { return o.sectors == 131072u; }, "MiB, lower case"},
        {{"--size", "1K"}, [](auto& o) { return o.sectors == 2u; }, "KiB"},
        {{"--size", "512"}, [](auto& o) { return o.sectors == 1u; }, "bytes"},
        {{"--size", "4294967295s"}, [](auto& o) { return o.sectors == 4294967295u; }, "largest"},
        {{"--size=8M"}, [](auto& o) { return o.sectors == 16384u; }, "name=value"},
        {{"--geometry", "248/16/63"}, [](auto& o) {
             return o.geometry && o.geometry->cylinders == 248 && o.geometry->heads == 16 &&
                    o.geometry->sectorsPerTrack == 63;
         }, "geometry"},
        {{"--geometry", "0/0/0"}, [](auto& o) {
             // --geometry accepts zero for every field, as a key that reports no geometry does.
             // --custom-geometry, by contrast, refuses 0 heads and 0 sectors per track.
             return o.geometry && o.geometry->cylinders == 0 && o.geometry->heads == 0 &&
                    o.geometry->sectorsPerTrack == 0;
         }, "zero geometry"},
        {{"--geometry", "65535/255/255"}, [](auto& o) { return o.geometry->cylinders == 65535; },
         "largest geometry"},
        {{"--custom-geometry", "6/32"}, [](auto& o) {
             return o.customGeometry && o.customGeometry->heads == 6 &&
                    o.customGeometry->sectorsPerTrack == 32;
         }, "custom geometry"},
        {{"--firmware", "1.11"}, [](auto& o) { return o.firmware == "1.11"; }, "firmware"},
        {{"--firmware", "4.30A"}, [](auto& o) { return o.firmware == "4.30A"; }, "suffix"},
        {{"--serial", "ABC"}, [](auto& o) { return o.serial == "ABC"; }, "serial"},
        {{"--label", "DATA KITE 1"}, [](auto& o) { return o.label == "DATA KITE 1"; }, "label"},
        {{"--label", "lower"}, [](auto& o) { return o.label == "lower"; }, "case kept"},
        {{"--label", "caf\xC3\xA9"}, [](auto& o) { return o.label == "caf\xC3\xA9"; },
         "code page 850"},
        {{"--bootable", "--write-protected", "--private-zone-open", "--device-flags", "3"},
         [](auto& o) {
             // Device flags 3 sets bit 0 together with bit 1, which the parser accepts. On its
             // own, bit 0 is refused (see the bad cases).
             return o.bootable && o.writeProtected && o.privateZoneOpen && o.deviceFlags == 3u;
         }, "the key's states"},
        {{"--device-flags", "14"}, [](auto& o) { return o.deviceFlags == 14u; }, "flags 14"},
        {{"--label="}, [](auto& o) { return o.label.empty(); }, "empty label"},
        {{"--no-reuse", "--active", "--no-label-entry", "--verbose"}, [](auto& o) {
             return !o.reuseLayout && o.activePartition && !o.writeLabelEntry && o.verbose;
         }, "flags"},
        {{"--boot-sector", "boot.bin"}, [](auto& o) { return o.bootSector == "boot.bin"; },
         "boot sector"},
        {{"--family", "98"}, [](auto& o) { return o.family == Family::Win98; }, "98"},
        {{"--family", "98SE"}, [](auto& o) { return o.family == Family::Win98SE; }, "98 SE"},
        {{"--family", "me"}, [](auto& o) { return o.family == Family::WinMe; }, "Me"},
        {{"--family", "nt4"}, [](auto& o) { return o.family == Family::NT4; }, "NT 4"},
        {{"--family", "2000sp2"}, [](auto& o) { return o.family == Family::Win2000Sp2; },
         "2000 SP2"},
        {{"--family", "2000"}, [](auto& o) { return o.family == Family::Win2000Sp4; }, "2000"},
        {{"--label", "A", "--label", "B"}, [](auto& o) { return o.label == "B"; }, "last wins"},
        {{"--time-scale", "0.01"}, [](auto& o) { return o.timeScale == 0.01; }, "time scale"},
    };
    // ASSERT_TRUE ends the whole test at the first case that fails to parse, so later cases are
    // not run until that one passes.
    for (const GoodCase& c : cases) {
        const ParsedOptions parsed = parse(c.args);
        ASSERT_TRUE(parsed.ok) << c.what << ": " << parsed.error;
        EXPECT_TRUE(c.holds(parsed.options)) << c.what;
    }
}

// errorPart need only appear somewhere in the parser's error text, so a case can pin a whole
// message or just a distinctive part of it.
struct BadCase {
    Args args;
    const char* errorPart;
};

TEST(ToolOptions, BadValuesAreRefusedWithTheirReason) {
    // Size limits are checked after the unit is applied. For example, "2048G" is 2048 × 2097152 =
    // 4294967296 sectors, one past the 32-bit limit. A decimal string too long for any integer
    // gets the same range message, not "expected a number".
    const BadCase cases[] = {
        {{"--size", "1000"}, "1000 bytes is not a whole number of 512-byte sectors"},
        {{"--size", "0"}, "at least one sector"},
        {{"--size", "0s"}, "at least one sector"},
        {{"--size", "4294967296s"}, "up to 4294967295 sectors"},
        {{"--size", "2048G"}, "up to 4294967295 sectors"},
        {{"--size", "99999999999999999999999"}, "up to 4294967295 sectors"},
        {{"--size", "12T"}, "the unit must be K, M, G (bytes) or s (sectors)"},
        {{"--size", "-5s"}, "expected a number"},
        {{"--size", "s"}, "expected a number"},
        {{"--size", ""}, "expected a number"},
        {{"--geometry", "248/16"}, "expected C/H/S"},
        {{"--geometry", "248/256/63"}, "expected C/H/S"},
        {{"--geometry", "65536/16/63"}, "expected C/H/S"},
        {{"--geometry", "1/2/3/4"}, "expected C/H/S"},
        {{"--geometry", "a/b/c"}, "expected C/H/S"},
        {{"--custom-geometry", "0/32"}, "heads 1-255"},
        {{"--custom-geometry", "6/64"}, "sectors per track 1-63"},
        {{"--custom-geometry", "6/0"}, "sectors per track 1-63"},
        {{"--custom-geometry", "6"}, "expected H/S"},
        {{"--firmware", "4.3"}, "expected X.YY"},
        {{"--firmware", "43.00"}, "expected X.YY"},
        {{"--firmware", "4,30"}, "expected X.YY"},
        {{"--serial", ""}, "1 to 16 printable"},
        {{"--serial", "ABCDEFGHIJKLMNOPQ"}, "1 to 16 printable"},
        {{"--serial", "AB CD"}, "no blanks"},
        {{"--label", "TWELVE CHARS"}, "at most 11 characters"},
        // The window's own refusal (string 62) for the 16 characters and malformed text.
        {{"--label", "A.B"}, "The following characters cannot be used *\\\":;|\\/=+?><[].,"},
        {{"--label", "A*"}, "The following characters cannot be used"},
        {{"--time-scale", "0"}, "a number from 0.001 to 1"},
        {{"--time-scale", "2"}, "a number from 0.001 to 1"},
        {{"--time-scale", "fast"}, "a number from 0.001 to 1"},
        // A character code page 850 cannot hold is named, not the 16.
        {{"--label", "\xE2\x82\xAC" "5"},
         "label \"\xE2\x82\xAC" "5\": the character \"\xE2\x82\xAC\" cannot stand in a label: the "
         "key's labels use code page 850, which does not hold it"},
        {{"--label", "caf\xC3"}, "The following characters cannot be used"},
        {{"--device-flags", "1"}, "bit 0 only together with bit 1"},
        {{"--device-flags", "16"}, "0 to 15"},
        {{"--device-flags", "x"}, "0 to 15"},
        {{"--family", "vista"}, "expected 98, 98se, me, nt4, 2000sp2, 2000 or xp"},
        {{"--family", "98 SE"}, "expected 98"},
        {{"--colour"}, "unknown option \"--colour\""},
        {{"extra"}, "unknown option \"extra\""},
        {{"-i"}, "unknown option"},
        {{"--label"}, "--label needs a value"},
        {{"--active=yes"}, "--active takes no value"},
        {{"--image="}, "a file name is needed"},
        {{"--boot-sector", ""}, "a file name is needed"},
    };
    // Each case is checked with EXPECT, so every refused line and its reason are reported in one
    // run.
    for (const BadCase& c : cases) {
        const ParsedOptions parsed = parse(c.args);
        EXPECT_FALSE(parsed.ok) << c.errorPart;
        EXPECT_NE(parsed.error.find(c.errorPart), std::string::npos)
            << "expected \"" << c.errorPart << "\" in \"" << parsed.error << "\"";
    }
}

TEST(ToolOptions, ImageOrDeviceIsRequiredUnlessAskingForHelpOrVersion) {
    // ParseToolOptions is called directly here, bypassing parse(), so no image is supplied.
    const ParsedOptions none = ParseToolOptions({"--size", "8M"});
    EXPECT_FALSE(none.ok);
    EXPECT_EQ(none.error, "either --image FILE or --device auto|/dev/sdX is needed");
    // --help and --version succeed without an image. --version leaves help unset, so the two stay
    // distinguishable.
    const ParsedOptions help = ParseToolOptions({"--help"});
    EXPECT_TRUE(help.ok);
    EXPECT_TRUE(help.options.help);
    const ParsedOptions version = ParseToolOptions({"--version"});
    EXPECT_TRUE(version.ok);
    EXPECT_TRUE(version.options.version);
    EXPECT_FALSE(version.options.help);
}

// Every option the parser knows is in the usage text.
TEST(ToolOptions, UsageNamesEveryOption) {
    // Each name is parsed alone. A "needs a value" error, as from a bare "--image", still passes,
    // since the only check is that the parser does not call the name unknown.
    for (const char* name : {"--image", "--size", "--geometry", "--firmware", "--serial", "--label",
                             "--no-reuse", "--active", "--no-label-entry", "--custom-geometry",
                             "--boot-sector", "--family", "--verbose", "--time-scale", "--help",
                             "--version"}) {
        EXPECT_NE(UsageText().find(name), std::string::npos) << name;
        EXPECT_EQ(ParseToolOptions({name}).error.find("unknown option"), std::string::npos) << name;
    }
}

}  // namespace
}  // namespace dkformat
