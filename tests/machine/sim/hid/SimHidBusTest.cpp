/*
 * Exercises a simulated HID bus on which devices are attached under generated paths and then
 * reached through handles. makePath builds a unique system-style path, attach hangs a device on
 * that path, and open turns the path into a handle that the string, attribute, report and
 * capability calls take. Preparsed data obtained for a handle is counted until it is freed.
 * Detaching a path makes its handles fail every call except close, which still releases them.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "machine/sim/hid/SimHidBus.h"
#include "machine/sim/hid/SimHidKeyInterface.h"

namespace machine::sim {
namespace {

// Devices default to the key interface's capabilities, so a test only has to name the identity.
std::shared_ptr<SimHidDevice> deviceWith(HidIdentity identity,
                                         HidCapabilities caps = SimHidKeyInterface::keyCapabilities()) {
    return std::make_shared<SimHidDevice>(std::move(identity), std::move(caps));
}

class SimHidBusTest : public ::testing::Test {
protected:
    // Keeps the generated path in the fixture so a test can later refuse, detach or reopen the
    // same device.
    Handle plug(HidIdentity identity) {
        path = bus.makePath(identity.attributes.vendorId, identity.attributes.productId);
        bus.attach(path, deviceWith(std::move(identity)));
        return bus.open(path);
    }

    SimHidBus bus;
    std::string path;
};

TEST_F(SimHidBusTest, PathsLookLikeTheSystemsAndAreUnique) {
    const std::string a = bus.makePath(0x4B58, 0x0101);
    const std::string b = bus.makePath(0x4B58, 0x0101);
    EXPECT_EQ(a.rfind("\\\\?\\hid#vid_4b58&pid_0101#", 0), 0u) << a;
    EXPECT_NE(a.find("{4d1e55b2-f16f-11cf-88cb-001111000030}"), std::string::npos);
    // Two paths made for the same vendor and product still differ.
    EXPECT_NE(a, b);
}

// A string is cut to the units that fit; the terminator is written only when it fits too.
TEST_F(SimHidBusTest, StringsOfAnyLengthAreCutToTheBuffer) {
    HidIdentity id;
    id.product = "Datakite Extra Long Product Name";
    id.serial = "DK0123456789ABCD";
    id.manufacturer = "M\xC3\xBCller \xF0\x9F\x94\x91";  // "Müller" and a key emoji (a surrogate pair)
    const Handle h = plug(id);
    ASSERT_NE(h, kInvalidHandle);

    char16_t buffer[40];
    std::fill(std::begin(buffer), std::end(buffer), u'#');
    // The buffer length is in bytes: 34 bytes hold 17 char16_t units, so the product is cut to 17
    // units with no terminator, and buffer[17] is left untouched.
    ASSERT_TRUE(bus.getProductString(h, buffer, 34));
    EXPECT_EQ(std::u16string(buffer, 17), u"Datakite Extra Lo");
    EXPECT_EQ(buffer[17], u'#') << "nothing beyond the buffer";

    std::fill(std::begin(buffer), std::end(buffer), u'#');
    ASSERT_TRUE(bus.getSerialNumberString(h, buffer, 34));
    // The serial is 16 units, which with the terminator is 2 × 17 = 34 bytes, exactly the room
    // given.
    EXPECT_EQ(std::u16string(buffer), u"DK0123456789ABCD") << "16 units and the terminator fit";

    // The UTF-8 manufacturer comes back as UTF-16, with the emoji taking two units, well inside
    // the 80 bytes of room.
    ASSERT_TRUE(bus.getManufacturerString(h, buffer, sizeof buffer));
    EXPECT_EQ(std::u16string(buffer), u"M\u00FCller \U0001F511");
}

TEST_F(SimHidBusTest, CapabilitiesAreFilteredAndCounted) {
    const Handle h = plug({});
    HidPreparsedData* data = nullptr;
    ASSERT_TRUE(bus.getPreparsedData(h, &data));
    // One preparsed block stays outstanding until it is freed.
    EXPECT_EQ(bus.outstandingPreparsedData(), 1u);

    HidCaps caps;
    ASSERT_EQ(bus.getCaps(data, caps), kHidpStatusSuccess);
    EXPECT_EQ(caps.numberInputDataIndices, 5);
    EXPECT_EQ(caps.numberOutputDataIndices, 69);
    EXPECT_EQ(caps.outputReportByteLength, 63);

    struct Case {
        uint16_t page;
        uint16_t room;
        uint32_t status;
        uint16_t count;
    };
    // Page 0 matches every usage page. Too little room yields as many caps as fit, with buffer too
    // small. A page that has no value caps gives usage not found and a length of zero.
    const Case cases[] = {
        {0, 3, kHidpStatusSuccess, 3},          // all of them, in order
        {0, 2, kHidpStatusBufferTooSmall, 2},   // more than fit
        {0xFE00, 3, kHidpStatusSuccess, 1},     // one page
        {0x0001, 3, kHidpStatusUsageNotFound, 0},
    };
    for (const Case& c : cases) {
        HidValueCaps values[3];
        uint16_t length = c.room;
        EXPECT_EQ(bus.getSpecificValueCaps(HidReportType::Input, c.page, 0, 0, values, &length, data),
                  c.status)
            << c.page;
        // length is in-out: it holds the room on entry and the count written on exit.
        EXPECT_EQ(length, c.count) << c.page;
    }
    HidValueCaps values[3];
    uint16_t length = 3;
    bus.getSpecificValueCaps(HidReportType::Input, 0, 0, 0, values, &length, data);
    EXPECT_EQ(values[0].usagePage, 0xFF00);
    EXPECT_EQ(values[1].usagePage, 0xFE00);
    EXPECT_EQ(values[2].usagePage, 0xFD00);

    EXPECT_TRUE(bus.freePreparsedData(data));
    EXPECT_EQ(bus.outstandingPreparsedData(), 0u);
    // Once freed, the same pointer fails a second free, and getCaps rejects it.
    EXPECT_FALSE(bus.freePreparsedData(data)) << "freed twice";
    EXPECT_EQ(bus.getCaps(data, caps), kHidpStatusInvalidPreparsedData);
}

TEST_F(SimHidBusTest, HandlesOfARemovedOrRefusedInterfaceFail) {
    const Handle h = plug({});
    ASSERT_NE(h, kInvalidHandle);
    EXPECT_EQ(bus.open("\\\\?\\hid#nothing"), kInvalidHandle);
    // While the refusal is set, open on an attached path yields the invalid handle; the flag is
    // cleared again before detach.
    bus.refuseOpen(path, true);
    EXPECT_EQ(bus.open(path), kInvalidHandle);
    bus.refuseOpen(path, false);

    ASSERT_TRUE(bus.detach(path));
    HidAttributes attributes;
    EXPECT_FALSE(bus.getAttributes(h, attributes));
    uint8_t report[63] = {};
    uint32_t n = 0;
    EXPECT_EQ(bus.readReport(h, report, 63, 10, &n), HidReadResult::Failed);
    EXPECT_FALSE(bus.writeReport(h, report, 63, &n));
    // A detached path cannot be reopened, yet its handle still closes once; a second close fails,
    // and no handles remain open.
    EXPECT_EQ(bus.open(path), kInvalidHandle);
    EXPECT_TRUE(bus.close(h));
    EXPECT_FALSE(bus.close(h));
    EXPECT_EQ(bus.openHandleCount(), 0u);
}

TEST_F(SimHidBusTest, AnInterfaceWithoutOutputReportsRefusesWrites) {
    HidCapabilities mouse;
    mouse.caps.usagePage = 0x0001;
    mouse.caps.usage = 0x0002;
    mouse.caps.inputReportByteLength = 4;
    path = bus.makePath(0x046D, 0xC077);
    // These capabilities leave the output report length at zero.
    bus.attach(path, deviceWith({}, mouse));
    const Handle h = bus.open(path);
    uint8_t report[63] = {};
    uint32_t written = 99;
    EXPECT_FALSE(bus.writeReport(h, report, 63, &written));
    // A refused write still sets written to zero.
    EXPECT_EQ(written, 0u);
}

}  // namespace
}  // namespace machine::sim
