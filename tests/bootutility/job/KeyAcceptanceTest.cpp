// The acceptance checks of an arriving key: one of ours by its texts, formattable by its firmware.
#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <stdexcept>

#include "bootutility/job/KeyAcceptance.h"
#include "common/GermanNumbers.h"
#include "os/DebugOutput.h"
#include "sdk/core/DeviceRecord.h"

namespace jobtest {
namespace {

using bootutility::job::CKeyAcceptance;

// A firmware query that answers text, or fails with result.
CKeyAcceptance::FirmwareQuery answering(std::string text, sdk::SdkResult result = 0) {
    // The lambda keeps its own copies of text and result. It copies the text with its terminator,
    // cut to *length bytes: for "2.51" and a 64-byte buffer that is 5 bytes. *length is left as it
    // was.
    return [text, result](const sdk::DeviceHandle&, char* out, uint32_t* length) {
        // A failing result is returned before the buffer is touched.
        if (result != 0) return result;
        std::memcpy(out, text.c_str(), std::min<size_t>(text.size() + 1, *length));
        return sdk::SdkResult{0};
    };
}

struct FirmwareCase {
    const char* text;
    bool valid;
};

class FirmwareRule : public ::testing::TestWithParam<FirmwareCase> {};

TEST_P(FirmwareRule, From2_50To2_51AndFrom2_53On) {
    CKeyAcceptance acceptance;
    // Each case gives only a firmware text and the record stays empty, so the verdict rests on the
    // version alone. 2.49 and 2.52 are refused; 2.50, 2.51 and 2.53 upward pass, as do a leading
    // blank and trailing letters. An empty text or a leading letter fails.
    acceptance.SetFirmwareQuery(answering(GetParam().text));
    sdk::DeviceRecord record;
    EXPECT_EQ(acceptance.IsValidKey(sdk::DeviceHandle(&record)), GetParam().valid);
}

// Cases are named Case0 to Case10 by index, since gtest test names may not contain the dots of the
// version texts.
INSTANTIATE_TEST_SUITE_P(Versions, FirmwareRule,
                         ::testing::Values(FirmwareCase{"2.49", false}, FirmwareCase{"2.50", true},
                                           FirmwareCase{"2.51", true}, FirmwareCase{"2.52", false},
                                           FirmwareCase{"2.53", true}, FirmwareCase{"4.3", true},
                                           FirmwareCase{"4.30A", true}, FirmwareCase{" 2.5", true},
                                           FirmwareCase{"1.11", false}, FirmwareCase{"", false},
                                           FirmwareCase{"x2.60", false}),
                         [](const auto& info) { return "Case" + std::to_string(info.index); });

class KeyAcceptanceUnderGermanNumbers : public zdtest::GermanNumbers {};

TEST_F(KeyAcceptanceUnderGermanNumbers, TheFirmwareIsReadTheSameUnderAnyLocale) {
    CKeyAcceptance acceptance;
    acceptance.SetFirmwareQuery(answering("2.51"));
    sdk::DeviceRecord record;
    EXPECT_TRUE(acceptance.IsValidKey(sdk::DeviceHandle(&record)));
    // read as 2 under the German decimal comma, it would be refused
}

TEST(KeyAcceptance, AVersionThatCannotBeReadIsNotValid) {
    CKeyAcceptance acceptance;
    // The text would pass on its own; the failing result decides.
    acceptance.SetFirmwareQuery(answering("4.30", sdk::kResultNoData));
    sdk::DeviceRecord record;
    EXPECT_FALSE(acceptance.IsValidKey(sdk::DeviceHandle(&record)));
    // Through the SDK: a key without a record answers 9.
    acceptance.SetFirmwareQuery(nullptr);
    EXPECT_FALSE(acceptance.IsValidKey(sdk::DeviceHandle()));
}

TEST(KeyAcceptance, AnExceptionMakesTheKeyInvalidWithItsTraceLine) {
    CKeyAcceptance acceptance;
    sdk::DeviceRecord record;
    os::DebugOutputCapture capture;
    // The first query throws a std::exception-derived error, the second an int. The expected
    // capture holds one trace line per throw in that order, each ending in CR LF.
    acceptance.SetFirmwareQuery([](const sdk::DeviceHandle&, char*, uint32_t*) -> sdk::SdkResult {
        throw std::runtime_error("reply garbled");
    });
    EXPECT_FALSE(acceptance.IsValidKey(sdk::DeviceHandle(&record)));
    acceptance.SetFirmwareQuery([](const sdk::DeviceHandle&, char*, uint32_t*) -> sdk::SdkResult {
        throw 7;
    });
    EXPECT_FALSE(acceptance.IsValidKey(sdk::DeviceHandle(&record)));
    EXPECT_EQ(capture.text(),
              "CheckValidTSN(99) : CException \r\nCheckValidTSN(99) : Exception ... \r\n");
}

struct DeviceCase {
    const char* acceptedVendor;
    const char* acceptedProduct;
    const char* vendor;
    const char* product;
    bool supported;
};

class SupportedDevice : public ::testing::TestWithParam<DeviceCase> {};

TEST_P(SupportedDevice, DeviceTextInsideTheAcceptedText) {
    const DeviceCase& c = GetParam();
    CKeyAcceptance acceptance;
    acceptance.SetAcceptedTexts(c.acceptedVendor, c.acceptedProduct);
    sdk::DeviceRecord record;
    record.SetManufacturer(c.vendor);
    record.SetProduct(c.product);
    // A device is supported when its vendor or its product text occurs, case-sensitive, inside the
    // matching accepted text.
    EXPECT_EQ(acceptance.IsSupportedDevice(sdk::DeviceHandle(&record)), c.supported);
}

// In these cases, "kite" lies inside "Datakite" and passes. "Qor Inc" is not inside "Qor", and
// "qor" differs in case, so both fail. An empty vendor passes against any accepted vendor.
// "Generic" in both accepted texts admits any device, but in the vendor alone it does not. Empty
// accepted texts refuse every device.
INSTANTIATE_TEST_SUITE_P(
    Texts, SupportedDevice,
    ::testing::Values(DeviceCase{"Qor", "Datakite", "Qor", "Anything", true},
                      DeviceCase{"Qor", "Datakite", "Other", "Datakite", true},
                      DeviceCase{"Qor", "Datakite", "Qor Inc", "Flashstick", false},
                      DeviceCase{"Qor", "Datakite", "qor", "datakite", false},
                      DeviceCase{"Qor", "Datakite", "Other", "kite", true},  // inside "Datakite"
                      DeviceCase{"Qor,Zet", "Datakite", "Zet", "Flashstick", true},
                      DeviceCase{"Qor", "Datakite", "", "Flashstick", true},  // empty matches
                      DeviceCase{"Generic", "Generic", "Other", "Flashstick", true},
                      DeviceCase{"Generic", "Datakite", "Other", "Flashstick", false},
                      DeviceCase{"", "", "Qor", "Datakite", false}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

}  // namespace
}  // namespace jobtest
