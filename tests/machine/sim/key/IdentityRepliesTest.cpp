// INQUIRY, the identify command and the vendor commands: every field the SDK reads, at its
// offset, as the validator, the facade and the deposit queries take them.
#include <gtest/gtest.h>

#include "KeyCommands.h"
#include "machine/sim/key/KeyIdentity.h"
#include "machine/sim/key/KeyReplies.h"

using namespace keytest;
using machine::sim::KeySettings;
using machine::sim::Sense;

TEST(SimKeyInquiry, CarriesTypeTextsAndRevisionFromTheFirmware) {
    KeySettings s;
    s.firmware = "2.51";
    s.inquiryVendor = "Brevik";
    s.inquiryProduct = " Flash Drive";
    SimKey key(s);
    const auto a = send(key, inquiryCdb(), 96);
    ASSERT_TRUE(a.result.good());
    EXPECT_EQ(a.result.transferred, 96u);
    // The peripheral device type is the low five bits of byte 0, where 0 is a direct-access disk.
    EXPECT_EQ(a.data[0] & 0x1F, 0);
    // The vendor text fills bytes 8 to 15, the product 16 to 31 and the revision 32 to 35. Each is
    // padded with spaces to its width and has no terminator.
    EXPECT_EQ(text(a.data, 8, 8), "Brevik  ");
    EXPECT_EQ(text(a.data, 16, 16), " Flash Drive    ");
    EXPECT_EQ(text(a.data, 32, 4), "2.51");
}

// Unless told otherwise, a key's disk names its flash family below firmware 2.70 and the product
// from 2.70 on; its USB strings name the product either way. Texts set explicitly stand for both.
TEST(SimKeyInquiry, TheFirmwareDecidesTheNamesUnlessTheyAreSet) {
    struct NamesCase {
        const char* firmware;
        const char* vendorSet;  // null: none set
        const char* inquiryVendor;
        const char* inquiryProduct;
        const char* usbManufacturer;
    };
    // The boundary lies between 2.69 and 2.70. The last case sets only the vendor, which then
    // names both the disk vendor and the USB manufacturer, while the product still follows the
    // firmware.
    const NamesCase cases[] = {
        {"2.50", nullptr, "Kolvanex", "Tessarion       ", "Qor"},
        {"2.69", nullptr, "Kolvanex", "Tessarion       ", "Qor"},
        {"2.70", nullptr, "Qor     ", "Datakite        ", "Qor"},
        {"4.30", nullptr, "Qor     ", "Datakite        ", "Qor"},
        {"2.53", "Acme", "Acme    ", "Tessarion       ", "Acme"},
    };
    for (const NamesCase& c : cases) {
        SCOPED_TRACE(c.firmware);
        KeySettings s;
        s.firmware = c.firmware;
        if (c.vendorSet != nullptr) s.inquiryVendor = c.vendorSet;
        SimKey key(s);
        const auto a = send(key, inquiryCdb(), 96);
        ASSERT_TRUE(a.result.good());
        EXPECT_EQ(text(a.data, 8, 8), c.inquiryVendor);
        EXPECT_EQ(text(a.data, 16, 16), c.inquiryProduct);
        EXPECT_EQ(machine::sim::usbManufacturerOf(s), c.usbManufacturer);
        // The USB product name is the same in every case, whatever the firmware or vendor.
        EXPECT_EQ(machine::sim::usbProductOf(s), "Datakite");
    }
}

TEST(SimKeyInquiry, CdRomTypeAndLongTextsCut) {
    KeySettings s;
    s.peripheralType = 5;
    s.inquiryVendor = "Kolvanex Systems";
    s.firmware = "4.30A";
    SimKey key(s);
    const auto a = send(key, inquiryCdb(), 96);
    EXPECT_EQ(a.data[0] & 0x1F, 5);
    // A 16-character vendor is cut to its first 8 characters, and "4.30A" is cut to the 4-byte
    // revision field.
    EXPECT_EQ(text(a.data, 8, 8), "Kolvanex");
    EXPECT_EQ(text(a.data, 32, 4), "4.30");  // the suffix has no room in the revision
}

TEST(SimKeyInquiry, SendsNoMoreThanTheAllocationLength) {
    SimKey key;
    Bytes cdb = inquiryCdb();
    // Byte 4 is the allocation length. Lowering it from 96 to 36 caps the transfer at 36 and
    // leaves byte 36 of the zero-filled buffer at 0.
    cdb[4] = 36;
    const auto a = send(key, cdb, 96);
    ASSERT_TRUE(a.result.good());
    EXPECT_EQ(a.result.transferred, 36u);
    EXPECT_EQ(a.data[36], 0);
}

// The identify reply's length depends on the firmware, exactly as the validator chooses the
// transfer length: 40 for 2.7x and 4.01, 46 from 3.0 below 4.3, 47 otherwise.
struct IdentifyCase {
    const char* firmware;
    size_t length;
    const char* versionText;  // at offset 41; empty when the reply ends before it
};

class SimKeyIdentify : public ::testing::TestWithParam<IdentifyCase> {};

TEST_P(SimKeyIdentify, ReplyLengthAndFieldsFollowTheFirmware) {
    const IdentifyCase& c = GetParam();
    KeySettings s;
    s.firmware = c.firmware;
    s.serial = "SN00112233445566";
    SimKey key(s);
    // The validator's buffer is 47 bytes, its transfer length the firmware's.
    Bytes buffer(47, 0);
    const auto result =
        key.execute(identifyCdb(), std::span(buffer).first(c.length), DataDirection::In);
    ASSERT_TRUE(result.good());
    EXPECT_EQ(result.transferred, c.length);
    // The leading big-endian word counts the bytes after itself: 47 - 4 = 43, 46 - 4 = 42 and 40 -
    // 4 = 36.
    EXPECT_EQ(be32(buffer, 0), c.length - 4);
    // The vendor at offset 4 and the product at 14 are read as C strings up to their first zero
    // byte, and the serial fills offsets 24 to 39.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&buffer[4])), "Kolvanex");
    EXPECT_EQ(buffer[13], 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&buffer[14]), 9), "Tessarion");
    EXPECT_EQ(text(buffer, 24, 16), "SN00112233445566");
    // With a 40-byte reply, nothing from byte 41 on is written, so the zero fill reads as an empty
    // text.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&buffer[41])), c.versionText);

    // A buffer shorter than what this firmware sends is refused, and nothing is written.
    Bytes shortBuffer(c.length - 1, 0);
    const auto refused = key.execute(identifyCdb(), shortBuffer, DataDirection::In);
    EXPECT_EQ(refused.sense, Sense::invalidFieldInCdb());
    EXPECT_EQ(shortBuffer, Bytes(c.length - 1, 0));
}

// 2.70, 2.79 and 4.01 get 40 bytes. 2.80 falls in no named band and gets 47. 3.00 and 4.29 get 46,
// and 4.3 and 4.30A, from 4.30 on, get 47.
INSTANTIATE_TEST_SUITE_P(Firmwares, SimKeyIdentify,
                         ::testing::Values(IdentifyCase{"2.70", 40, ""},
                                           IdentifyCase{"2.79", 40, ""},
                                           IdentifyCase{"4.01", 40, ""},
                                           IdentifyCase{"2.80", 47, "2.80"},
                                           IdentifyCase{"3.00", 46, "3.00"},
                                           IdentifyCase{"4.29", 46, "4.29"},
                                           IdentifyCase{"4.3", 47, "4.3"},
                                           IdentifyCase{"4.30A", 47, "4.30A"}));

TEST(SimKeyFirmwareNumber, ParsedInHundredthsWithoutLocale) {
    using machine::sim::firmwareHundredths;
    // Values are in hundredths: "4.30" and "4.3" both give 430 and "3" alone gives 300. Only four
    // characters are read, so "2.51a" gives 251 and "4.015" gives 401. A non-digit before the
    // point, or an empty text, gives no value.
    EXPECT_EQ(firmwareHundredths("4.30"), 430u);
    EXPECT_EQ(firmwareHundredths("4.3"), 430u);
    EXPECT_EQ(firmwareHundredths("2.51a"), 251u);
    EXPECT_EQ(firmwareHundredths("4.015"), 401u);  // only the first four characters count
    EXPECT_EQ(firmwareHundredths("3"), 300u);
    EXPECT_EQ(firmwareHundredths("x.10"), std::nullopt);
    EXPECT_EQ(firmwareHundredths(""), std::nullopt);
}

TEST(SimKeyVendor, DepositAreaInfoGoesOutAsTheDocumentedBlock) {
    KeySettings s;
    s.sectorCount = 250000;
    s.reservedSectors = 4096;
    s.privateZoneOpen = true;
    SimKey key(s);
    // A vendor block with code 0x0040 in byte 1 and four fixed bytes at 10 to 13. The 20-byte
    // reply holds little-endian fields.
    const Bytes cdb = {0xFF, 0x40, 0, 0, 0, 0, 0, 0, 0, 0, 0x54, 0x4F, 0x52, 0x4D};
    const auto a = send(key, cdb, 20);
    ASSERT_TRUE(a.result.good());
    EXPECT_EQ(a.result.transferred, 20u);
    // The total at offset 4 is the public 250000 plus the 4096 reserved sectors, 254096. The
    // reserved count sits at offset 8, and offset 12 is nonzero only while the private zone is
    // open.
    EXPECT_EQ(le32(a.data, 4), 254096u);  // the public area and the private zone
    EXPECT_EQ(le32(a.data, 8), 4096u);
    EXPECT_NE(le32(a.data, 12), 0u);
    // Usable = total - reserved: the sectors READ CAPACITY covers.
    EXPECT_EQ(le32(a.data, 4) - le32(a.data, 8), s.sectorCount);
    key.setPrivateZoneOpen(false);
    EXPECT_EQ(le32(send(key, cdb, 20).data, 12), 0u);
}

// Fields read with a little-endian 32-bit read: code, reply length, a settings change, offset,
// expected value.
struct VendorField {
    const char* name;
    uint16_t code;
    size_t length;
    // Changes the default settings before the key is built. Lambdas without captures convert to
    // this function pointer.
    void (*configure)(KeySettings&);
    size_t offset;
    uint32_t expected;
};

class SimKeyVendorFields : public ::testing::TestWithParam<VendorField> {};

TEST_P(SimKeyVendorFields, AreAtTheirOffsets) {
    const VendorField& c = GetParam();
    KeySettings s;
    c.configure(s);
    SimKey key(s);
    const auto a = send(key, vendorCdb(c.code), c.length);
    ASSERT_TRUE(a.result.good());
    EXPECT_EQ(a.result.transferred, c.length);
    // Each field is read as a little-endian 32-bit word at its offset.
    EXPECT_EQ(le32(a.data, c.offset), c.expected);
}

// Feature flags at offset 8 hold 0x2 when the key is write-protected and 0 otherwise. Device
// status puts the state at 0 and the bits at 4. The device-info serial spans 24 to 39, so offsets
// 24 and 36 read its first and last four characters.
INSTANTIATE_TEST_SUITE_P(
    Cases, SimKeyVendorFields,
    ::testing::Values(
        VendorField{"FirmwareVersionText", 0x0007, 4,
                    [](KeySettings& s) { s.firmware = "4.30"; }, 0, 0x30332E34},
        VendorField{"FeatureFlagsWriteProtected", 0x004A, 16,
                    [](KeySettings& s) { s.writeProtected = true; }, 8, 0x2},
        VendorField{"FeatureFlagsWritable", 0x004A, 16, [](KeySettings&) {}, 8, 0x0},
        VendorField{"DeviceStatusState", 0x0360, 32,
                    [](KeySettings& s) { s.deviceStatus = {2, 0x00010000}; }, 0, 2},
        VendorField{"DeviceStatusBits", 0x0360, 32,
                    [](KeySettings& s) { s.deviceStatus = {1, 0x00FF0100}; }, 4, 0x00FF0100},
        VendorField{"DeviceInfoSerialStart", 0x0100, 40,
                    [](KeySettings& s) { s.serial = "ABCD000000000000"; }, 24, 0x44434241},
        VendorField{"DeviceInfoSerialEnd", 0x0100, 40,
                    [](KeySettings& s) { s.serial = "000000000000WXYZ"; }, 36, 0x5A595857}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SimKeyVendor, DeviceInfoCarriesTheWholeSerial) {
    KeySettings s;
    s.serial = "0123456789ABCDEF";
    SimKey key(s);
    // The 16-character serial fills offsets 24 to 39 of the 40-byte reply exactly.
    EXPECT_EQ(text(send(key, vendorCdb(0x0100), 40).data, 24, 16), "0123456789ABCDEF");
}

TEST(SimKeyVendor, CommandsWithoutDataSucceedWithoutTransfer) {
    SimKey key;
    for (uint16_t code : {uint16_t{0x0043}, uint16_t{0x0109}}) {
        // These codes carry no data, so they go with direction None and an empty buffer.
        const auto a = send(key, vendorCdb(code), 0, DataDirection::None);
        EXPECT_TRUE(a.result.good()) << code;
        EXPECT_EQ(a.result.transferred, 0u);
    }
}

TEST(SimKeyVendor, SettingsChangedWhilePluggedInShowInTheReplies) {
    SimKey key;
    // Setters called on a plugged key change later replies and the settings() view at once.
    key.setWriteProtected(true);
    key.setDeviceStatus({1, 0});
    EXPECT_EQ(le32(send(key, vendorCdb(0x004A), 16).data, 8), 0x2u);
    EXPECT_EQ(le32(send(key, vendorCdb(0x0360), 32).data, 0), 1u);
    EXPECT_TRUE(key.settings().writeProtected);
}
