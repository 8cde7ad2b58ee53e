// Report descriptors read into the capabilities the SDK's HID validator checks.
#include <gtest/gtest.h>

#include <vector>

#include "machine/linux/ReportDescriptor.h"

namespace machine::linuxhost {
namespace {

// The Datakite's interface, as the virtual key presents it.
const std::vector<uint8_t> kKeyDescriptor = {
    0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x15, 0x00, 0x26, 0xFF, 0x00, 0x75, 0x08,
    0x19, 0x01, 0x29, 0x03, 0x95, 60, 0x81, 0x02,
    0x06, 0x00, 0xFE, 0x09, 0x01, 0x95, 1, 0x81, 0x02,
    0x06, 0x00, 0xFD, 0x09, 0x01, 0x95, 1, 0x81, 0x02,
    0x06, 0x00, 0xFF, 0x19, 0x02, 0x29, 0x46, 0x95, 62, 0x91, 0x02,
    0xC0,
};

// A boot mouse: buttons, constant padding, two relative values in a physical collection,
// report identifier 2.
const std::vector<uint8_t> kMouse = {
    0x05, 0x01, 0x09, 0x02, 0xA1, 0x01, 0x85, 0x02, 0x09, 0x01, 0xA1, 0x00,
    0x05, 0x09, 0x19, 0x01, 0x29, 0x03, 0x15, 0x00, 0x25, 0x01, 0x95, 0x03, 0x75, 0x01, 0x81, 0x02,
    0x95, 0x01, 0x75, 0x05, 0x81, 0x03,
    0x05, 0x01, 0x09, 0x30, 0x09, 0x31, 0x15, 0x81, 0x25, 0x7F, 0x75, 0x08, 0x95, 0x02, 0x81, 0x06,
    0xC0, 0xC0,
};

TEST(ReportDescriptorTest, TheKeysInterfaceHasTheCapabilitiesTheValidatorAsksFor) {
    const auto caps = parseReportDescriptor(kKeyDescriptor);
    ASSERT_TRUE(caps);
    EXPECT_EQ(caps->caps.usagePage, 0xFF00);
    EXPECT_EQ(caps->caps.usage, 1);
    EXPECT_EQ(caps->caps.inputReportByteLength, 63);   // 62 bytes and the identifier
    EXPECT_EQ(caps->caps.outputReportByteLength, 63);
    EXPECT_EQ(caps->caps.featureReportByteLength, 0);
    EXPECT_EQ(caps->caps.numberLinkCollectionNodes, 1);
    EXPECT_EQ(caps->caps.numberInputDataIndices, 5);
    EXPECT_EQ(caps->caps.numberOutputDataIndices, 69);
    EXPECT_EQ(caps->caps.numberInputValueCaps, 3);
    EXPECT_EQ(caps->caps.numberOutputValueCaps, 1);
    ASSERT_EQ(caps->inputValueCaps.size(), 3u);
    const uint16_t pages[] = {0xFF00, 0xFE00, 0xFD00};
    const uint16_t counts[] = {60, 1, 1};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(caps->inputValueCaps[i].usagePage, pages[i]);
        EXPECT_EQ(caps->inputValueCaps[i].usage, 1);
        EXPECT_EQ(caps->inputValueCaps[i].reportCount, counts[i]);
        EXPECT_EQ(caps->inputValueCaps[i].bitSize, 8);
        EXPECT_EQ(caps->inputValueCaps[i].logicalMax, 255);
    }
    EXPECT_EQ(caps->outputValueCaps[0].usage, 2);
    EXPECT_EQ(caps->outputValueCaps[0].reportCount, 62);
}

TEST(ReportDescriptorTest, ButtonsAndPaddingAreNoValuesAndSignedLimitsStaySigned) {
    const auto caps = parseReportDescriptor(kMouse);
    ASSERT_TRUE(caps);
    EXPECT_EQ(caps->caps.usagePage, 0x01);
    EXPECT_EQ(caps->caps.usage, 0x02);
    EXPECT_EQ(caps->caps.numberLinkCollectionNodes, 2);
    EXPECT_EQ(caps->caps.numberInputButtonCaps, 1);
    EXPECT_EQ(caps->caps.numberInputValueCaps, 1);
    EXPECT_EQ(caps->caps.numberInputDataIndices, 3 + 2);
    EXPECT_EQ(caps->caps.inputReportByteLength, 4);  // 3 + 5 + 16 bits and the identifier
    ASSERT_EQ(caps->inputValueCaps.size(), 1u);
    const HidValueCaps& xy = caps->inputValueCaps[0];
    EXPECT_EQ(xy.reportId, 2);
    EXPECT_EQ(xy.linkCollection, 1);  // the physical collection inside the application one
    EXPECT_EQ(xy.usage, 0x30);
    EXPECT_EQ(xy.logicalMin, -127);
    EXPECT_EQ(xy.logicalMax, 127);
}

TEST(ReportDescriptorTest, MalformedDescriptorsAreRefused) {
    const std::vector<std::vector<uint8_t>> bad = {
        {0x06, 0x00},                          // item cut short
        {0x09, 0x01, 0xA1, 0x01},              // collection never closed
        {0xC0},                                // closed without opening
        {0xB4},                                // pop without push
        {0xFE, 0x05, 0x00, 0x01},              // long item past the end
    };
    for (const auto& d : bad) EXPECT_FALSE(parseReportDescriptor(d)) << d.size();
}

}  // namespace
}  // namespace machine::linuxhost
