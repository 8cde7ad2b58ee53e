/*
 * Tests the C-style query functions, which take a DeviceHandle wrapping a DeviceRecord pointer and
 * write into a caller's buffer. The length is passed in and out: it holds the buffer size on entry
 * and is set to the size needed. The fixture fills one record with firmware 4.3, drive E, texts,
 * ids and connected status, and every query reads that record live. The tests pin the result code
 * for null handles, null or zero-length buffers and short buffers. They also pin the exact buffer
 * bytes and the length left afterwards.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <string>

#include "sdk/core/DeviceRecord.h"
#include "sdk/core/Facade.h"

namespace sdk {
namespace {

class FacadeTest : public ::testing::Test {
protected:
    FacadeTest() {
        record.SetFirmware(FirmwareVersion::Parse("4.3"));
        // 'E' - 'A' is 4, drive E's number in the mask.
        record.SetDrive('E' - 'A');
        record.SetManufacturer("Qor");
        record.SetProduct("Datakite");
        record.SetVendorId(0x0DD8);
        record.SetProductId(0x1234);
        record.SetStatus(kStatusConnected);
    }
    DeviceRecord record;
    // record is declared first, so it exists when key is made from its address. Changes the tests
    // make to record show in later queries through key.
    DeviceHandle key{&record};
};

TEST_F(FacadeTest, ANullHandleAnswersNoDeviceFromEveryQuery) {
    // A default DeviceHandle is the null handle.
    const DeviceHandle none;
    char text[64];
    uint32_t length = sizeof text;
    int32_t id = 0;
    const std::pair<const char*, std::function<SdkResult()>> queries[] = {
        {"status", [&] { return GetDeviceStatus(none); }},
        {"firmware", [&] { return GetFirmwareVersion(none, text, &length); }},
        {"drives", [&] { return GetDriveLetters(none, text, &length); }},
        {"product", [&] { return GetProductString(none, text, &length, &id); }},
        {"vendor", [&] { return GetVendorString(none, text, &length, &id); }},
        // A null handle wins over bad arguments.
        {"firmware, null buffer", [&] { return GetFirmwareVersion(none, nullptr, nullptr); }},
        {"drives, null buffer", [&] { return GetDriveLetters(none, nullptr, nullptr); }},
    };
    // Every query must give kResultNoDevice for the null handle, even those also given null
    // buffers and lengths.
    for (const auto& [name, query] : queries) EXPECT_EQ(query(), kResultNoDevice) << name;
    EXPECT_STREQ(GetLibraryVersion(), "4.0.0.58");
}

TEST_F(FacadeTest, StatusIsTheRecordsStatus) {
    EXPECT_EQ(GetDeviceStatus(key), kStatusConnected);
    // The status is read from the record at each call, not kept from an earlier one.
    record.SetStatus(kStatusNoDevice);  // the key went away while the application held it
    EXPECT_EQ(GetDeviceStatus(key), kStatusNoDevice);
}

struct FirmwareCase {
    const char* firmware;
    uint32_t length;
    SdkResult result;
    uint32_t lengthAfter;
    const char* text;  // expected buffer contents on success
};

TEST_F(FacadeTest, FirmwareVersionText) {
    // Worked cases: "4.30" needs 5 bytes with its terminator, so lengths 1 and 4 fail and report
    // 5. Length 8 succeeds and stays 8, so a length that fits is left alone. "4.30B" needs 6.
    // Length 0 is an invalid argument and stays 0.
    const FirmwareCase cases[] = {
        {"4.3", 1, kResultBufferTooSmall, 5, nullptr},
        {"4.3", 4, kResultBufferTooSmall, 5, nullptr},
        {"4.3", 5, kResultSuccess, 5, "4.30"},
        {"4.3", 8, kResultSuccess, 8, "4.30"},
        {"2.51", 8, kResultSuccess, 8, "2.51"},
        {"3", 8, kResultSuccess, 8, "3.00"},
        {"4.30B", 5, kResultBufferTooSmall, 6, nullptr},
        {"4.30B", 6, kResultSuccess, 6, "4.30B"},
        {"4.3", 0, kResultInvalidArgument, 0, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.firmware) + " in " + std::to_string(c.length));
        record.SetFirmware(FirmwareVersion::Parse(c.firmware));
        std::array<char, 16> buffer{};
        // The '#' fill shows any byte written on failure.
        buffer.fill('#');
        uint32_t length = c.length;
        EXPECT_EQ(GetFirmwareVersion(key, buffer.data(), &length), c.result);
        EXPECT_EQ(length, c.lengthAfter);
        if (c.text) EXPECT_STREQ(buffer.data(), c.text);
        else EXPECT_EQ(buffer[0], '#') << "nothing written on failure";
    }
    uint32_t length = 8;
    // A null buffer with a nonzero length is invalid.
    EXPECT_EQ(GetFirmwareVersion(key, nullptr, &length), kResultInvalidArgument);
}

TEST_F(FacadeTest, DriveLettersOfOneDrive) {
    std::array<char, 8> buffer;
    buffer.fill('#');
    uint32_t length = buffer.size();
    ASSERT_EQ(GetDriveLetters(key, buffer.data(), &length), kResultSuccess);
    // "E:\" is followed by zeros up to the full given length of 8.
    EXPECT_EQ(std::string(buffer.data(), buffer.size()), std::string("E:\\\0\0\0\0\0", 8));

    length = 4;
    buffer.fill('#');
    EXPECT_EQ(GetDriveLetters(key, buffer.data(), &length), kResultBufferTooSmall);
    EXPECT_EQ(length, 5u);
    EXPECT_EQ(std::string(buffer.data(), 5), std::string("\0\0\0\0#", 5))
        << "the given length is zero-filled, nothing beyond it";
}

TEST_F(FacadeTest, DriveLettersOfSeveralDrivesBackToBack) {
    record.SetDriveMask(1u << 0 | 1u << 4 | 1u << 25);
    std::array<char, 16> buffer;
    uint32_t length = 12;
    EXPECT_EQ(GetDriveLetters(key, buffer.data(), &length), kResultBufferTooSmall);
    EXPECT_EQ(length, 13u);
    length = 13;
    ASSERT_EQ(GetDriveLetters(key, buffer.data(), &length), kResultSuccess);
    // The letters are written back to back, with no separator between drives.
    EXPECT_STREQ(buffer.data(), "A:\\E:\\Z:\\");
}

TEST_F(FacadeTest, DriveLettersWithoutDrivesOrBuffer) {
    record.SetDriveMask(0);
    std::array<char, 8> buffer;
    buffer.fill('#');
    uint32_t length = buffer.size();
    EXPECT_EQ(GetDriveLetters(key, buffer.data(), &length), kResultNoDriveLetter);
    // With no drives the result is kResultNoDriveLetter, and the buffer is still zeroed first.
    EXPECT_EQ(buffer[0], 0) << "zero-filled even when there is nothing to write";
    EXPECT_EQ(GetDriveLetters(key, nullptr, &length), kResultInvalidArgument);
    length = 0;
    EXPECT_EQ(GetDriveLetters(key, buffer.data(), &length), kResultInvalidArgument);
    EXPECT_EQ(GetDriveLetters(key, buffer.data(), nullptr), kResultInvalidArgument);
}

TEST_F(FacadeTest, ProductAndVendorTextsWithTheirIds) {
    using Query = SdkResult (*)(const DeviceHandle&, char*, uint32_t*, int32_t*);
    struct Case {
        const char* name;
        Query query;
        const char* text;
        int32_t id;
    };
    const Case cases[] = {{"product", &GetProductString, "Datakite", 0x1234},
                          {"vendor", &GetVendorString, "Qor", 0x0DD8}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The needed length is the text plus its terminator: 9 for "Datakite", 4 for "Qor".
        const auto needed = static_cast<uint32_t>(std::strlen(c.text) + 1);
        std::array<char, 32> buffer{};
        int32_t id = 0;
        uint32_t length = buffer.size();
        ASSERT_EQ(c.query(key, buffer.data(), &length, &id), kResultSuccess);
        EXPECT_STREQ(buffer.data(), c.text);
        EXPECT_EQ(id, c.id);
        EXPECT_EQ(length, needed) << "the length is always set";

        buffer.fill('#');
        id = 0;
        // One byte short fails, yet the id is set and the buffer is left untouched.
        length = needed - 1;
        EXPECT_EQ(c.query(key, buffer.data(), &length, &id), kResultBufferTooSmall);
        EXPECT_EQ(length, needed);
        EXPECT_EQ(id, c.id) << "the id is written before the length check";
        EXPECT_EQ(buffer[0], '#');

        length = 0;
        EXPECT_EQ(c.query(key, buffer.data(), &length, &id), kResultInvalidArgument);
        length = 8;
        EXPECT_EQ(c.query(key, nullptr, &length, &id), kResultInvalidArgument);
        length = buffer.size();
        EXPECT_EQ(c.query(key, buffer.data(), &length, nullptr), kResultSuccess)
            << "the id is optional";
    }
}

}  // namespace
}  // namespace sdk
