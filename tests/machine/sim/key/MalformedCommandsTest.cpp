// Malformed and unknown command blocks: CHECK CONDITION with ILLEGAL REQUEST, no data moved,
// storage untouched.
#include <gtest/gtest.h>

#include "KeyCommands.h"
#include "machine/sim/key/MemoryStorage.h"

using namespace keytest;
using machine::sim::Sense;

namespace {

// Returns a copy of a well-formed block with one byte replaced, so each case spoils a single
// field. The index must be inside the block, since operator[] does no bounds check.
Bytes withByte(Bytes b, size_t index, uint8_t value) {
    b[index] = value;
    return b;
}

// Returns a copy cut to length bytes, which gives a block shorter than its opcode's usual size.
Bytes cut(Bytes b, size_t length) {
    b.resize(length);
    return b;
}

}  // namespace

// One refused command. The cdb is sent with a buffer of bufferLength bytes in the given direction,
// expected is the sense the key must report, and name becomes the gtest suffix of the case.
struct Malformed {
    const char* name;
    Bytes cdb;
    size_t bufferLength;
    DataDirection direction;
    Sense expected;
};

class SimKeyMalformed : public ::testing::TestWithParam<Malformed> {};

TEST_P(SimKeyMalformed, IsRefusedWithoutSideEffects) {
    const Malformed& c = GetParam();
    // Each case gets its own empty MemoryStorage, so an allocated size of zero afterwards shows
    // the command stored nothing.
    auto storage = std::make_shared<machine::sim::MemoryStorage>();
    SimKey key(machine::sim::KeySettings{}, storage);
    // A recognisable buffer: nothing may be written into it, nor from it to the key.
    Bytes buffer(c.bufferLength, 0xA5);
    const auto r = key.execute(c.cdb, buffer, c.direction);
    EXPECT_EQ(r.status, machine::sim::scsi::kCheckCondition);
    EXPECT_EQ(r.sense, c.expected);
    EXPECT_EQ(r.transferred, 0u);
    EXPECT_EQ(buffer, Bytes(c.bufferLength, 0xA5));
    EXPECT_EQ(storage->allocatedBytes(), 0u);
    // REQUEST SENSE with 18 bytes returns fixed-format sense whose byte 12 is the additional sense
    // code. It must be the one of the refused command, so the failure's sense is still held after
    // the command.
    EXPECT_EQ(send(key, requestSenseCdb(), 18).data[12], c.expected.asc);
}

// The length cases are off by one sector or one byte. For example, WriteLongerThanBuffer asks for
// 2 sectors (1024 bytes) against 512, and ReadLongerThanBuffer asks for 1024 against 1023. The
// vendor cases differ from a good block only in the signature byte, the block length, the code or
// the order of the code's bytes.
INSTANTIATE_TEST_SUITE_P(
    Cases, SimKeyMalformed,
    ::testing::Values(
        Malformed{"EmptyBlock", {}, 0, DataDirection::None, Sense::invalidFieldInCdb()},
        Malformed{"BlockLongerThanSixteen", Bytes(17, 0), 0, DataDirection::None,
                  Sense::invalidFieldInCdb()},
        Malformed{"UnknownOpcode", {0x1B, 0, 0, 0, 1, 0}, 0, DataDirection::None,
                  Sense::invalidOpcode()},
        Malformed{"Write10InSixBytes", cut(write10Cdb(0, 1), 6), 512, DataDirection::Out,
                  Sense::invalidFieldInCdb()},
        Malformed{"WriteLongerThanBuffer", write10Cdb(0, 2), 512, DataDirection::Out,
                  Sense::invalidFieldInCdb()},
        Malformed{"WriteWithDataIn", write10Cdb(0, 1), 512, DataDirection::In,
                  Sense::invalidFieldInCdb()},
        Malformed{"ReadLongerThanBuffer", read10Cdb(0, 2), 1023, DataDirection::In,
                  Sense::invalidFieldInCdb()},
        Malformed{"ReadWithDataOut", read10Cdb(0, 1), 512, DataDirection::Out,
                  Sense::invalidFieldInCdb()},
        Malformed{"InquiryLongerThanBuffer", inquiryCdb(), 36, DataDirection::In,
                  Sense::invalidFieldInCdb()},
        Malformed{"InquiryVitalProductData", withByte(inquiryCdb(), 1, 1), 96,
                  DataDirection::In, Sense::invalidFieldInCdb()},
        Malformed{"ReadCapacityWithLbaButNoPmi", withByte(readCapacityCdb(), 5, 1), 8,
                  DataDirection::In, Sense::invalidFieldInCdb()},
        Malformed{"ModeSenseOtherPage", withByte(modeSensePage5Cdb(), 2, 0x08), 38,
                  DataDirection::In, Sense::invalidFieldInCdb()},
        Malformed{"ModeSenseSavedValues", withByte(modeSensePage5Cdb(), 2, 0xC5), 38,
                  DataDirection::In, Sense::savingNotSupported()},
        Malformed{"IdentifyOtherServiceAction", withByte(identifyCdb(), 1, 0x0A), 47,
                  DataDirection::In, Sense::invalidFieldInCdb()},
        Malformed{"VendorWithoutSignature", withByte(vendorCdb(0x0040), 13, 'N'), 20,
                  DataDirection::In, Sense::invalidFieldInCdb()},
        Malformed{"VendorInThirteenBytes", cut(vendorCdb(0x0040), 13), 20, DataDirection::In,
                  Sense::invalidFieldInCdb()},
        Malformed{"VendorUnknownCode", vendorCdb(0x0999), 20, DataDirection::In,
                  Sense::invalidFieldInCdb()},
        Malformed{"VendorCodeBytesSwapped", vendorCdb(0x4000), 20, DataDirection::In,
                  Sense::invalidFieldInCdb()},
        Malformed{"VendorReplyLongerThanBuffer", vendorCdb(0x0040), 19, DataDirection::In,
                  Sense::invalidFieldInCdb()},
        Malformed{"VendorReplyWithDataOut", vendorCdb(0x0360), 32, DataDirection::Out,
                  Sense::invalidFieldInCdb()}),
    [](const auto& info) { return std::string(info.param.name); });
