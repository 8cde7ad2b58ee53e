// The launcher's command line: the default key, devices with their own settings, the times and
// letters given to those that name none, and refusals that say what is wrong.
#include <gtest/gtest.h>

#include "LaunchOptions.h"
#include "machine/sim/key/KeyIdentity.h"

namespace {

using zdsim::DeviceKind;
using zdsim::LaunchOptions;

// The error check is non-fatal, so a refused command line still returns whatever options were
// filled in and the test goes on to its own checks.
LaunchOptions parse(std::vector<std::string> args) {
    LaunchOptions options;
    const std::string error = zdsim::ParseLaunchOptions(args, options);
    EXPECT_EQ(error, "");
    return options;
}

// With no arguments one default key is added: plugged in at 1000 ms, never pulled out, letter E,
// and 256 × 2048 sectors, the same count size=256M gives, since size=64M below gives 64 × 2048.
TEST(LaunchOptionsTest, WithoutArgumentsOneDatakiteComesAtOneSecondOnE) {
    const LaunchOptions o = parse({});
    ASSERT_EQ(o.devices.size(), 1u);
    const auto& key = o.devices[0];
    EXPECT_EQ(key.kind, DeviceKind::Datakite);
    EXPECT_EQ(key.plugAtMs, 1000u);
    EXPECT_FALSE(key.unplugAtMs.has_value());
    EXPECT_EQ(key.letter, 'E');
    EXPECT_EQ(key.settings.sectorCount, 256u * 2048);
    EXPECT_EQ(key.settings.firmware, "4.30");
    EXPECT_EQ(machine::sim::inquiryVendorOf(key.settings), "Qor");
    EXPECT_EQ(machine::sim::inquiryProductOf(key.settings), "Datakite");
    EXPECT_TRUE(key.image.empty()) << "the default image in the cache folder";
    EXPECT_FALSE(key.inMemory);
    EXPECT_EQ(o.family, machine::sim::Family::WinXP);
    EXPECT_FALSE(o.screenshots.has_value());
}

// One --key value carries every setting as comma-separated name=value pairs or bare flags (wp,
// private, memory); times are seconds, so at=2.5 becomes 2500 ms and unplug=7 becomes 7000 ms, and
// the lower-case g comes back as G.
TEST(LaunchOptionsTest, EveryKeySettingReachesTheKey) {
    const LaunchOptions o =
        parse({"--key=fw=2.52,vendor=Acme,product=Stick,serial=SN42,wp,private,"
               "state=1,bits=0x100,at=2.5,unplug=7,letter=g,size=64M,memory",
               "--family", "me", "--screenshots", "shots"});
    ASSERT_EQ(o.devices.size(), 1u);
    const auto& key = o.devices[0];
    EXPECT_EQ(key.settings.firmware, "2.52");
    EXPECT_EQ(key.settings.inquiryVendor, "Acme");
    EXPECT_EQ(key.settings.inquiryProduct, "Stick");
    EXPECT_EQ(key.settings.serial, "SN42");
    EXPECT_TRUE(key.settings.writeProtected);
    EXPECT_TRUE(key.settings.privateZoneOpen);
    EXPECT_EQ(key.settings.deviceStatus.state, 1u);
    EXPECT_EQ(key.settings.deviceStatus.bits, 0x100u);
    EXPECT_EQ(key.plugAtMs, 2500u);
    EXPECT_EQ(key.unplugAtMs, 7000u);
    EXPECT_EQ(key.letter, 'G');
    EXPECT_EQ(key.settings.sectorCount, 64u * 2048);
    EXPECT_TRUE(key.inMemory);
    EXPECT_EQ(o.family, machine::sim::Family::WinMe);
    EXPECT_EQ(o.screenshots, std::filesystem::path("shots"));
}

TEST(LaunchOptionsTest, HelpAndVersionAreAskedForApartAndBothInTheUsage) {
    const LaunchOptions help = parse({"--help"});
    EXPECT_TRUE(help.help);
    EXPECT_FALSE(help.version);
    const LaunchOptions version = parse({"--version"});
    EXPECT_TRUE(version.version);
    EXPECT_FALSE(version.help);
    for (const char* name : {"--help", "--version"}) {
        EXPECT_NE(zdsim::LaunchUsage().find(name), std::string::npos) << name;
    }
}

// Devices without at= take 1000 ms and then 3000 ms; the default key comes first unless --no-key
// is given, and letter=E on the key leaves F to the stick even though the stick is listed first.
TEST(LaunchOptionsTest, DevicesWithoutTimesOrLettersTakeTheNextOnes) {
    struct Case {
        std::vector<std::string> args;
        std::vector<DeviceKind> kinds;
        std::vector<uint32_t> times;
        std::string letters;  // of keys and sticks, in order
    };
    // In the mouse case the mouse keeps its own 200 ms while the stick still gets 3000 ms, and E
    // is the only letter since the key is dropped.
    const Case cases[] = {
        {{"--key", "--key"}, {DeviceKind::Datakite, DeviceKind::Datakite}, {1000, 3000}, "EF"},
        // The default key comes first, the stick after it.
        {{"--stick"}, {DeviceKind::Datakite, DeviceKind::Stick}, {1000, 3000}, "EF"},
        {{"--stick", "--key=letter=E"},
         {DeviceKind::Stick, DeviceKind::Datakite},
         {1000, 3000},
         "FE"},
        {{"--mouse=at=0.2", "--no-key", "--stick"},
         {DeviceKind::Mouse, DeviceKind::Stick},
         {200, 3000},
         "E"},
        {{"--no-key"}, {}, {}, ""},
    };
    for (const Case& c : cases) {
        const LaunchOptions o = parse(c.args);
        ASSERT_EQ(o.devices.size(), c.kinds.size()) << testing::PrintToString(c.args);
        std::string letters;
        for (size_t i = 0; i < o.devices.size(); ++i) {
            EXPECT_EQ(o.devices[i].kind, c.kinds[i]) << i;
            EXPECT_EQ(o.devices[i].plugAtMs, c.times[i]) << i;
            // Mice have no drive letter (letter= is refused for them below), so only keys and
            // sticks add to the string.
            if (o.devices[i].kind != DeviceKind::Mouse) letters += o.devices[i].letter;
        }
        EXPECT_EQ(letters, c.letters) << testing::PrintToString(c.args);
    }
}

// Each added key keeps the default settings, sector count included, but its serial differs in the
// last character: 2 for the second key, 3 for the third, while the first keeps the default.
TEST(LaunchOptionsTest, SecondKeysGetSerialsOfTheirOwn) {
    const LaunchOptions o = parse({"--key", "--key", "--key"});
    ASSERT_EQ(o.devices.size(), 3u);
    EXPECT_EQ(o.devices[0].settings.serial, "DK0123456789ABCD");
    EXPECT_EQ(o.devices[1].settings.serial, "DK0123456789ABC2");
    EXPECT_EQ(o.devices[2].settings.serial, "DK0123456789ABC3");
    EXPECT_EQ(o.devices[1].settings.sectorCount, 256u * 2048);
}

// A stick is in memory without memory being asked for; unplug=9 gives 9000 ms.
TEST(LaunchOptionsTest, StickIsAnotherMakersDevice) {
    const LaunchOptions o = parse({"--no-key", "--stick=unplug=9"});
    ASSERT_EQ(o.devices.size(), 1u);
    EXPECT_NE(machine::sim::usbManufacturerOf(o.devices[0].settings), "Qor");
    EXPECT_TRUE(o.devices[0].inMemory);
    EXPECT_EQ(o.devices[0].unplugAtMs, 9000u);
}

// 21 sticks after the default key make 22 devices, exactly the letters E to Z.
TEST(LaunchOptionsTest, TheLastLetterIsZ) {
    const LaunchOptions o = parse(std::vector<std::string>(21, "--stick"));
    ASSERT_EQ(o.devices.size(), 22u);
    EXPECT_EQ(o.devices.front().letter, 'E');
    EXPECT_EQ(o.devices.back().letter, 'Z');
}

TEST(LaunchOptionsTest, WrongArgumentsAreRefusedWithTheirReason) {
    struct Case {
        std::vector<std::string> args;
        std::string mentions;
    };
    // Only a piece of each message is checked. unplug=0.5 is 500 ms, before the default 1000 ms
    // plug-in, so it is refused; an empty vendor and a 17-letter product are refused too.
    const Case cases[] = {
        {{"--frob"}, "unknown argument \"--frob\""},
        {{"--family"}, "--family needs a name"},
        {{"--family", "win10"}, "win10"},
        {{"--screenshots"}, "--screenshots needs a folder"},
        {{"--key=fw=abc"}, "abc"},
        {{"--key=bogus=1"}, "\"bogus\" is not known"},
        {{"--key=at=-1"}, "time \"-1\""},
        {{"--key=at=1x"}, "time \"1x\""},
        {{"--key=letter=C"}, "letter \"C\""},
        {{"--key=vendor="}, "vendor"},
        {{"--key=product=ABCDEFGHIJKLMNOPQ"}, "product"},
        {{"--key=state=x1"}, "number \"x1\""},
        {{"--key=unplug=0.5"}, "unplug must come after the plug-in"},
        {{"--mouse=letter=F"}, "\"letter\" is not known"},
        {{"--stick=wp"}, "\"wp\" needs a value or is not known"},
        {{"--no-key", "--key"}, "exclude each other"},
        // The default key and 22 sticks: E to Z are 22 letters.
        {std::vector<std::string>(22, "--stick"), "no drive letter is left for device 23"},
        {[] {
             // E to Z go to the default key and the first 21 sticks, the next stick takes D by
             // asking for it, and the last stick, device 24, finds none free.
             std::vector<std::string> args(21, "--stick");
             args.push_back("--stick=letter=D");
             args.push_back("--stick");
             return args;
         }(),
         "no drive letter is left for device 24"},
    };
    for (const Case& c : cases) {
        LaunchOptions o;
        const std::string error = zdsim::ParseLaunchOptions(c.args, o);
        EXPECT_NE(error.find(c.mentions), std::string::npos)
            << testing::PrintToString(c.args) << " gave: " << error;
    }
}

}  // namespace
