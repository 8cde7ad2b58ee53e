// A TEST UNIT READY's answer read from its sg result: only a clear NOT READY keeps a key's
// volume from being read; anything unclear leaves the decision to the disk node.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "machine/linux/UnitReady.h"

namespace machine::linuxhost {
namespace {

struct Case {
    const char* name;
    uint8_t status;
    uint16_t hostStatus;
    std::vector<uint8_t> sense;  // as the device wrote it
    UnitReadiness expected;
};

const Case kCases[] = {
    {"Good", 0x00, 0, {}, UnitReadiness::Ready},
    {"BecomingReadyFixedSense", 0x02, 0, {0x70, 0, 0x02, 0, 0, 0, 0, 10, 0, 0, 0, 0, 0x04, 0x01},
     UnitReadiness::NotReady},
    {"MediumNotPresentDeferredFixedSense", 0x02, 0, {0xF1, 0, 0x02, 0, 0, 0, 0, 10, 0, 0, 0, 0, 0x3A},
     UnitReadiness::NotReady},
    {"BecomingReadyDescriptorSense", 0x02, 0, {0x72, 0x02, 0x04, 0x01, 0, 0, 0, 0},
     UnitReadiness::NotReady},
    {"UnitAttention", 0x02, 0, {0x70, 0, 0x06, 0, 0, 0, 0, 10, 0, 0, 0, 0, 0x28},
     UnitReadiness::Unknown},
    {"CheckConditionWithoutSense", 0x02, 0, {}, UnitReadiness::Unknown},
    {"SenseTooShortForItsKey", 0x02, 0, {0x70, 0}, UnitReadiness::Unknown},
    {"UnknownSenseFormat", 0x02, 0, {0x7F, 0x02, 0x02}, UnitReadiness::Unknown},
    {"Busy", 0x08, 0, {}, UnitReadiness::Unknown},
    // NOT READY sense behind a failed transport is not the device's word.
    {"TransportFailed", 0x02, 0x01, {0x70, 0, 0x02, 0, 0, 0, 0, 10, 0, 0, 0, 0, 0x04, 0x01},
     UnitReadiness::Unknown},
};

class UnitReadyTest : public testing::TestWithParam<Case> {};

TEST_P(UnitReadyTest, ReadsTheAnswer) {
    const Case& c = GetParam();
    std::vector<uint8_t> room(32, 0x02);  // what the device did not write is no sense
    std::copy(c.sense.begin(), c.sense.end(), room.begin());
    sg_io_hdr_t done{};
    done.status = c.status;
    done.host_status = c.hostStatus;
    done.sb_len_wr = static_cast<unsigned char>(c.sense.size());
    EXPECT_EQ(readinessOf(done, room), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Answers, UnitReadyTest, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A node that is not there tells nothing: the disk node decides as before.
TEST(UnitReadyNodeTest, AMissingNodeIsUnknown) {
    EXPECT_EQ(askUnitReady("/dev/zd-no-such-sg"), UnitReadiness::Unknown);
}

}  // namespace
}  // namespace machine::linuxhost
