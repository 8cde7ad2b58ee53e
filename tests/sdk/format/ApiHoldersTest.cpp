// The family holders look their families up in the key's registry, by firmware version.
#include <gtest/gtest.h>

#include <string>

#include "sdk/core/ApiFamily.h"
#include "sdk/core/DeviceHandle.h"
#include "sdk/core/DeviceRecord.h"
#include "sdk/format/AdvancedApiHolder.h"
#include "sdk/format/DepositApiHolder.h"

namespace {

// Turns a missing family into the text none, so present and absent families compare in one string
// check.
std::string nameOf(const sdk::ApiFamily* family) { return family ? family->Name() : "none"; }

// One firmware version and the name each holder accessor should give for it, where none means the
// accessor returns null.
struct HolderCase {
    const char* firmware;
    const char* advanced;
    const char* deposit;
    const char* depositExtension;
    const char* twin;
};

TEST(ApiHolders, FamiliesByFirmware) {
    // 1.11 has Deposit and Twin without Advanced; 2.50 has Advanced alone, and from there families
    // appear at the versions listed, with Twin present again at 4.30.
    const HolderCase cases[] = {
        {"1.11", "none", "Deposit API", "none", "Twin API"},
        {"2.50", "Advanced API", "none", "none", "none"},
        {"2.51", "Advanced API", "Deposit API", "none", "none"},
        {"3.00", "Advanced API", "Deposit API", "Deposit Extension API", "none"},
        {"4.30", "Advanced API", "Deposit API", "Deposit Extension API", "Twin API"},
    };
    for (const HolderCase& c : cases) {
        sdk::DeviceRecord record;
        record.SetFirmware(sdk::FirmwareVersion::Parse(c.firmware));
        // The registry is built from the firmware set just above, before any holder reads it
        // through the handle.
        record.BuildApiRegistry();
        const sdk::DeviceHandle device(&record);
        const sdk::AdvancedApiHolder advanced(device);
        const sdk::DepositApiHolder deposit(device);
        EXPECT_EQ(nameOf(advanced.Advanced()), c.advanced) << c.firmware;
        EXPECT_EQ(nameOf(deposit.Deposit()), c.deposit) << c.firmware;
        EXPECT_EQ(nameOf(deposit.DepositExtension()), c.depositExtension) << c.firmware;
        EXPECT_EQ(nameOf(deposit.Twin()), c.twin) << c.firmware;
        if (advanced.Advanced()) {
            // The family found is bound to this record.
            EXPECT_EQ(advanced.Advanced()->Device(), &record);
        }

        // A copied holder gives the same family pointers as the one it was copied from.
        const sdk::DepositApiHolder copy = deposit;
        EXPECT_EQ(copy.Deposit(), deposit.Deposit());
        EXPECT_EQ(copy.Twin(), deposit.Twin());
    }
}

TEST(ApiHolders, NullHandleHoldsNothing) {
    // A default handle has no record, so all four accessors give null.
    const sdk::AdvancedApiHolder advanced{sdk::DeviceHandle()};
    const sdk::DepositApiHolder deposit{sdk::DeviceHandle()};
    EXPECT_EQ(advanced.Advanced(), nullptr);
    EXPECT_EQ(deposit.Deposit(), nullptr);
    EXPECT_EQ(deposit.DepositExtension(), nullptr);
    EXPECT_EQ(deposit.Twin(), nullptr);
}

}  // namespace
