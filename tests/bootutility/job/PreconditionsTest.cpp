// The checks before a format, in their order: each refusal is one error message and not one
// sector written.
#include "JobFixture.h"

#include <functional>

namespace jobtest {
namespace {

using namespace bootutility::job;
using Pairs = std::vector<std::pair<uint32_t, uint32_t>>;

// One refusal: whether the run makes a start-up disk, an optional change to the key's settings
// made before start, an optional arrangement of the machine or device record made after start, and
// the one error code the run must post; a null function is skipped.
struct Refusal {
    const char* name;
    bool bootable;
    std::function<void(KeySettings&)> settings;
    std::function<void(SimMachine&, sdk::DeviceRecord&)> arrange;
    uint32_t code;
};

class Preconditions : public JobTest, public ::testing::WithParamInterface<Refusal> {};

// Each case must post exactly one error pair, write no sector and request no lock, so every check
// runs before the engine takes the volume.
TEST_P(Preconditions, RefuseBeforeAnyWrite) {
    const Refusal& c = GetParam();
    KeySettings settings = keySettings(65536);
    if (c.settings) c.settings(settings);
    start(Family::WinXP, settings);
    // Runs after start, so it changes the machine and record that start has set up, and the
    // command log is cleared only after it.
    if (c.arrange) c.arrange(*pc, record);
    key->clearCommandLog();
    run(c.bootable);
    EXPECT_EQ(target.pairs(), (Pairs{{kReportError, c.code}}));
    EXPECT_EQ(writes(), 0u);
    EXPECT_EQ(lockRequests(), 0u);
}

void writeProtected(KeySettings& s) { s.writeProtected = true; }
void privateZoneOpen(KeySettings& s) { s.privateZoneOpen = true; }
// The program's path on drive E, quoted, counts as started from the key; the unquoted lower-case
// case below shows that neither the quotes nor the case of the path matter.
void fromKey(SimMachine& pc, sdk::DeviceRecord&) {
    pc.setCommandLine("\"E:\\Zuzu Doduzir\\ZuzuDoduzir.exe\"");
}

// The last three cases make two checks fail at once, and the expected code is always the earlier
// one's, which fixes the order: private zone, write protection, the program's drive, then the
// device flags.
INSTANTIATE_TEST_SUITE_P(
    Cases, Preconditions,
    ::testing::Values(
        Refusal{"KeyGone", true, nullptr,
                [](SimMachine&, sdk::DeviceRecord& r) { r.SetStatus(sdk::kStatusNoDevice); },
                kFormatErrorGeneral},
        Refusal{"PrivateZoneOpen", true, privateZoneOpen, nullptr, kFormatErrorPrivateZoneOpen},
        Refusal{"WriteProtected", true, writeProtected, nullptr, kFormatErrorWriteProtected},
        Refusal{"WriteProtectedPlain", false, writeProtected, nullptr, kFormatErrorWriteProtected},
        Refusal{"StartedFromTheKey", true, nullptr, fromKey, kFormatErrorRunningFromKey},
        Refusal{"StartedFromTheKeyUnquoted", false, nullptr,
                [](SimMachine& pc, sdk::DeviceRecord&) { pc.setCommandLine("e:\\zd.exe"); },
                kFormatErrorRunningFromKey},
        Refusal{"DeviceFlagsState1", true,
                [](KeySettings& s) { s.deviceStatus.state = 1; }, nullptr,
                kFormatErrorNotSupported},
        Refusal{"DeviceFlagsState2Plain", false,
                [](KeySettings& s) { s.deviceStatus.state = 2; }, nullptr,
                kFormatErrorNotSupported},
        // In their order: the first that fails speaks.
        Refusal{"PrivateZoneBeforeWriteProtection", true,
                [](KeySettings& s) { s.privateZoneOpen = s.writeProtected = true; }, nullptr,
                kFormatErrorPrivateZoneOpen},
        Refusal{"WriteProtectionBeforeTheProgramsDrive", true, writeProtected, fromKey,
                kFormatErrorWriteProtected},
        Refusal{"TheProgramsDriveBeforeTheDeviceFlags", true,
                [](KeySettings& s) { s.deviceStatus.state = 1; }, fromKey,
                kFormatErrorRunningFromKey}),
    [](const auto& info) { return std::string(info.param.name); });

// The open private zone refuses only the start-up disk: the second, plain run on the same key ends
// done, so the finals hold the refusal and then done, and sectors are written.
TEST_F(JobTest, APrivateZoneKeepsAStartupDiskOutButNotAPlainFormat) {
    KeySettings settings = keySettings(65536);
    settings.privateZoneOpen = true;
    start(Family::WinXP, settings);
    run(true);
    ASSERT_EQ(target.pairs(), (Pairs{{kReportError, kFormatErrorPrivateZoneOpen}}));
    run(false, "PLAIN");
    const auto finals = target.finals();
    ASSERT_EQ(finals.size(), 2u);
    EXPECT_EQ(finals[1], (Posted{kReportDone, 0, 0, 0}));
    EXPECT_GT(writes(), 0u);
}

// Flags that cannot be read are no flags that allow a format.
TEST_F(JobTest, DeviceFlagsThatCannotBeReadRefuseTheFormat) {
    // State 1 refuses with not supported; the first run's log, which ends on the device status
    // query, gives the index of that query for the second run.
    KeySettings settings = keySettings(65536);
    settings.deviceStatus.state = 1;
    start(Family::WinXP, settings);
    // Where the device status query comes among the checks: the last command of a refusal.
    key->clearCommandLog();
    run(false, "FLAGS");
    ASSERT_EQ(target.pairs(), (Pairs{{kReportError, kFormatErrorNotSupported}}));
    const auto checks = key->commandLog();
    ASSERT_FALSE(checks.empty());
    // With the status reset to default and the query itself failing, the refusal turns to the
    // general code, and neither run writes a sector.
    key->setDeviceStatus({});
    key->failCommand(uint32_t(checks.size()));
    run(false, "FLAGS");
    EXPECT_EQ(target.pairs(), (Pairs{{kReportError, kFormatErrorNotSupported},
                                     {kReportError, kFormatErrorGeneral}}));
    EXPECT_EQ(writes(), 0u);
}

// Firmware 2.51 knows neither the feature query nor the device status: neither answer forbids.
TEST_F(JobTest, AFirmwareWithoutTheNewerQueriesFormats) {
    KeySettings settings = keySettings(65536);
    settings.firmware = "2.51";
    start(Family::WinXP, settings);
    run(false, "OLD");
    // Only done may be posted, with no error before it.
    EXPECT_EQ(target.finals(), (std::vector<Posted>{{kReportDone, 0, 0, 0}}));
}

}  // namespace
}  // namespace jobtest
