// QueryDepositArea and QueryDepositFlag on a simulated key: what the key's DepositAreaInfo says,
// and each way the query fails.
#include <gtest/gtest.h>

#include "SimKeyFormatFixture.h"
#include "common/CaseName.h"
#include "sdk/format/DepositApiHolder.h"

namespace fmt_test {
namespace {

class DepositQueriesTest : public SimKeyFormatTest {
protected:
    // Each call builds a fresh holder on the fixture's record, so the area query and the flag
    // query each go through their own holder.
    sdk::DepositApiHolder holder() { return sdk::DepositApiHolder{sdk::DeviceHandle(&record)}; }
};

// One simulated key: the sectors and reserved sectors it reports, and whether its private zone is
// open, which the flag must mirror.
struct AreaCase {
    friend void PrintTo(const AreaCase& c, std::ostream* out) { zdtest::printCase(c, out); }
    const char* name;
    Family family;
    uint32_t sectors;
    uint32_t reserved;
    bool zoneOpen;
};

class DepositAreaTest : public DepositQueriesTest,
                        public ::testing::WithParamInterface<AreaCase> {};

TEST_P(DepositAreaTest, AreaAndFlagFromTheKeysAnswer) {
    const AreaCase& c = GetParam();
    KeySettings settings;
    settings.sectorCount = c.sectors;
    settings.reservedSectors = c.reserved;
    settings.privateZoneOpen = c.zoneOpen;
    startKey(c.family, settings);
    uint64_t usable = 0;
    uint64_t reserved = 0;
    EXPECT_EQ(holder().QueryDepositArea(usable, reserved), 0u);
    // Usable is the configured sector count times 512 whatever is reserved: 250000 sectors give
    // 128,000,000 bytes, and 4096 reserved sectors give 2,097,152 bytes.
    EXPECT_EQ(usable, uint64_t{c.sectors} * 512);
    EXPECT_EQ(reserved, uint64_t{c.reserved} * 512);
    uint8_t flag = 7;
    EXPECT_EQ(holder().QueryDepositFlag(flag), 0u);
    EXPECT_EQ(flag, c.zoneOpen ? 1 : 0);
    // The two queries together send exactly two 0xFF40 commands, and every handle they opened is
    // closed again.
    EXPECT_EQ(count(0xFF40), 2u);
    EXPECT_EQ(stack().openHandleCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    DepositQueries, DepositAreaTest,
    ::testing::Values(AreaCase{"XpZoneOpen", Family::WinXP, 250000, 4096, true},
                      AreaCase{"MeNothingReserved", Family::WinMe, 250000, 0, false},
                      AreaCase{"Win98ZoneOpen", Family::Win98, 250000, 8, true},
                      // More bytes than 32 bits hold.
                      AreaCase{"XpBeyond32Bits", Family::WinXP, 9000000, 100000, false}),
    zdtest::CaseName());

// Each failure leaves the outputs as they were.
struct FailureCase {
    friend void PrintTo(const FailureCase& c, std::ostream* out) { zdtest::printCase(c, out); }
    const char* name;
    Family family;
    const char* firmware;
    bool failCommand;
    // The code both queries must return in this case.
    uint32_t result;
};

class DepositFailureTest : public DepositQueriesTest,
                           public ::testing::WithParamInterface<FailureCase> {};

TEST_P(DepositFailureTest, LeavesTheOutputsAsTheyWere) {
    const FailureCase& c = GetParam();
    KeySettings settings;
    settings.firmware = c.firmware;
    settings.reservedSectors = 16;
    settings.privateZoneOpen = true;
    startKey(c.family, settings);
    uint64_t usable = 11;
    uint64_t reserved = 12;
    uint8_t flag = 13;
    // The key's command is refused in this case; the failure is armed again before the flag query
    // so that each query meets a refused command.
    if (c.failCommand) key->failCommand(1);
    EXPECT_EQ(holder().QueryDepositArea(usable, reserved), c.result);
    if (c.failCommand) key->failCommand(1);
    EXPECT_EQ(holder().QueryDepositFlag(flag), c.result);
    EXPECT_EQ(usable, 11u);
    EXPECT_EQ(reserved, 12u);
    EXPECT_EQ(flag, 13);
    // Only the refused query (result 1) reaches the key. A family without the deposit API (21) and
    // a family without a device path (3) fail before any command goes out, so the command log
    // stays empty.
    if (c.result != 1) {
        EXPECT_TRUE(key->commandLog().empty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    DepositQueries, DepositFailureTest,
    ::testing::Values(FailureCase{"NoDepositApiFamily", Family::WinXP, "2.50", false, 21},
                      FailureCase{"NoDevicePath", Family::NT4, "4.30", false, 3},
                      FailureCase{"QueryRefused", Family::WinXP, "4.30", true, 1}),
    zdtest::CaseName());

}  // namespace
}  // namespace fmt_test
