/*
 * Checks that DeviceRecord::BuildApiRegistry picks the API families from the record's firmware
 * version. Each family is registered under its exact name and points back to the record that owns
 * it. Some families are subclasses of their own, found with dynamic_cast. Building again replaces
 * the whole set, while AddClone refuses a name that is already registered.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sdk/core/AdvancedApi.h"
#include "sdk/core/DepositApi.h"
#include "sdk/core/DeviceRecord.h"

namespace sdk {
namespace {

using Names = std::vector<std::string>;

struct FamilyRow {
    const char* firmware;
    Names families;
};

TEST(ApiRegistry, FamiliesFollowTheFirmwareVersion) {
    const Names base = {kDirectCommunicationApi, kAdvancedApi};
    // Worked rows: 1.11 has a set of its own, not the base. 2.0 has the base, 2.01 adds the cookie
    // family, 2.51 adds deposit, 3.0 adds crypto and deposit extension, and 4.3 adds cd and twin.
    // Each new family starts at some version between two listed rows.
    const FamilyRow rows[] = {
        {"1.11", {kTwinApi, kCdApi, kDepositApi}},
        {"1.10", base},
        {"2.0", base},
        {"2.01", {kDirectCommunicationApi, kAdvancedApi, kCookieApi}},
        {"2.5", {kDirectCommunicationApi, kAdvancedApi, kCookieApi}},
        {"2.51", {kDirectCommunicationApi, kAdvancedApi, kCookieApi, kDepositApi}},
        {"3.0", {kDirectCommunicationApi, kAdvancedApi, kCookieApi, kDepositApi, kCryptoApi,
                 kDepositExtensionApi}},
        {"4.2", {kDirectCommunicationApi, kAdvancedApi, kCookieApi, kDepositApi, kCryptoApi,
                 kDepositExtensionApi}},
        {"4.3", {kDirectCommunicationApi, kAdvancedApi, kCookieApi, kDepositApi, kCryptoApi,
                 kDepositExtensionApi, kCdApi, kTwinApi}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.firmware);
        DeviceRecord r;
        r.SetFirmware(FirmwareVersion::Parse(row.firmware));
        r.BuildApiRegistry();
        // Vectors compare in order, so Names() must list the families in the order the rows give.
        EXPECT_EQ(r.Apis().Names(), row.families);
        for (const auto& name : row.families) {
            const ApiFamily* f = r.Apis().Find(name);
            ASSERT_NE(f, nullptr);
            EXPECT_EQ(f->Name(), name);
            // Each family's device is the record it was built for.
            EXPECT_EQ(f->Device(), &r);
        }
    }
}

TEST(ApiRegistry, FormatFamiliesAreTheirOwnClasses) {
    DeviceRecord r;
    r.SetFirmware(FirmwareVersion::Parse("2.51"));
    r.BuildApiRegistry();
    EXPECT_NE(dynamic_cast<AdvancedApi*>(r.Apis().Find(kAdvancedApi)), nullptr);
    EXPECT_NE(dynamic_cast<DepositApi*>(r.Apis().Find(kDepositApi)), nullptr);
    // 2.51 comes before twin, so looking it up gives nullptr.
    EXPECT_EQ(r.Apis().Find(kTwinApi), nullptr);
    EXPECT_EQ(r.Apis().Find("advanced api"), nullptr) << "names are exact";
}

TEST(ApiRegistry, RebuildingReplacesAndANameIsRegisteredOnce) {
    DeviceRecord r;
    r.SetFirmware(FirmwareVersion::Parse("4.3"));
    r.BuildApiRegistry();
    r.SetFirmware(FirmwareVersion::Parse("1.11"));
    r.BuildApiRegistry();
    // Only 1.11's three families remain; none of the eight built for 4.3 are kept.
    EXPECT_EQ(r.Apis().Size(), 3u);
    // AdvancedApi is not in the 1.11 set, so the first clone is added. The second has the same
    // name and is refused, leaving four.
    EXPECT_TRUE(r.Apis().AddClone(AdvancedApi(), &r));
    EXPECT_FALSE(r.Apis().AddClone(AdvancedApi(), &r));
    EXPECT_EQ(r.Apis().Size(), 4u);
}

}  // namespace
}  // namespace sdk
