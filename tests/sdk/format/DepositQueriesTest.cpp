// QueryDepositArea and QueryDepositFlag on a simulated key: what the key's DepositAreaInfo says,
// and each way the query fails.
#include <gtest/gtest.h>

#include "SimKeyFormatFixture.h"
#include "sdk/format/DepositApiHolder.h"

namespace fmt_test {
namespace {

class DepositQueriesTest : public SimKeyFormatTest {
protected:
    sdk::DepositApiHolder holder() { return sdk::DepositApiHolder{sdk::DeviceHandle(&record)}; }
};

TEST_F(DepositQueriesTest, AreaAndFlagFromTheKeysAnswer) {
    struct AreaCase {
        Family family;
        uint32_t sectors;
        uint32_t reserved;
        bool zoneOpen;
    };
    const AreaCase cases[] = {
        {Family::WinXP, 250000, 4096, true},
        {Family::WinMe, 250000, 0, false},
        {Family::Win98, 250000, 8, true},
        // More bytes than 32 bits hold.
        {Family::WinXP, 9000000, 100000, false},
    };
    for (const AreaCase& c : cases) {
        SCOPED_TRACE(c.sectors);
        KeySettings settings;
        settings.sectorCount = c.sectors;
        settings.reservedSectors = c.reserved;
        settings.privateZoneOpen = c.zoneOpen;
        startKey(c.family, settings);
        uint64_t usable = 0;
        uint64_t reserved = 0;
        EXPECT_EQ(holder().QueryDepositArea(usable, reserved), 0u);
        EXPECT_EQ(usable, uint64_t{c.sectors} * 512);
        EXPECT_EQ(reserved, uint64_t{c.reserved} * 512);
        uint8_t flag = 7;
        EXPECT_EQ(holder().QueryDepositFlag(flag), 0u);
        EXPECT_EQ(flag, c.zoneOpen ? 1 : 0);
        EXPECT_EQ(count(0xFF40), 2u);
        EXPECT_EQ(stack().openHandleCount(), 0u);
        TearDown();
    }
}

// Each failure leaves the outputs as they were.
TEST_F(DepositQueriesTest, Failures) {
    struct FailureCase {
        const char* what;
        Family family;
        const char* firmware;
        bool failCommand;
        uint32_t result;
    };
    const FailureCase cases[] = {
        {"no Deposit API family", Family::WinXP, "2.50", false, 21},
        {"no device path", Family::NT4, "4.30", false, 3},
        {"query refused", Family::WinXP, "4.30", true, 1},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.what);
        KeySettings settings;
        settings.firmware = c.firmware;
        settings.reservedSectors = 16;
        settings.privateZoneOpen = true;
        startKey(c.family, settings);
        uint64_t usable = 11;
        uint64_t reserved = 12;
        uint8_t flag = 13;
        if (c.failCommand) key->failCommand(1);
        EXPECT_EQ(holder().QueryDepositArea(usable, reserved), c.result);
        if (c.failCommand) key->failCommand(1);
        EXPECT_EQ(holder().QueryDepositFlag(flag), c.result);
        EXPECT_EQ(usable, 11u);
        EXPECT_EQ(reserved, 12u);
        EXPECT_EQ(flag, 13);
        if (c.result != 1) {
            EXPECT_TRUE(key->commandLog().empty());
        }
        TearDown();
    }
}

}  // namespace
}  // namespace fmt_test
