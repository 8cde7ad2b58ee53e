// READ CAPACITY, the flexible disk page, READ(10) and WRITE(10) on a simulated key.
#include <gtest/gtest.h>

#include "KeyCommands.h"
#include "machine/sim/key/MemoryStorage.h"

using namespace keytest;
using machine::sim::KeySettings;
using machine::sim::Sense;

namespace {

// Only the sector count changes and every other setting keeps its KeySettings default, so sized(0)
// yields a key that reports no medium.
KeySettings sized(uint32_t sectors) {
    KeySettings s;
    s.sectorCount = sectors;
    return s;
}

}  // namespace

TEST(SimKeyBlockCommands, ReadCapacityReportsLastLbaAndSectorSize) {
    SimKey key(sized(250000));
    const auto a = send(key, readCapacityCdb(), 8);
    ASSERT_TRUE(a.result.good());
    EXPECT_EQ(a.result.transferred, 8u);
    // READ CAPACITY reports the last LBA rather than the count: 250000 sectors give 249999,
    // big-endian at offset 0, with the 512-byte sector size at offset 4.
    EXPECT_EQ(be32(a.data, 0), 249999u);
    EXPECT_EQ(be32(a.data, 4), 512u);
}

TEST(SimKeyBlockCommands, FlexibleDiskPageCarriesTheGeometryWhereReadersTakeIt) {
    KeySettings s;
    // The three values land as heads, sectors per track and cylinders, in that order, as the
    // checks below read them.
    s.geometry = {16, 63, 248};
    SimKey key(s);
    const auto a = send(key, modeSensePage5Cdb(), 38);
    ASSERT_TRUE(a.result.good());
    EXPECT_EQ(a.result.transferred, 38u);
    // The reply opens with an 8-byte mode parameter header, so the page itself starts at offset 8
    // and each field below sits 8 bytes past its place in the page.
    EXPECT_EQ(a.data[8], 0x05);  // page code
    EXPECT_EQ(a.data[12], 16);   // heads
    EXPECT_EQ(a.data[13], 63);   // sectors per track
    EXPECT_EQ(a.data[16], 0);    // cylinders, big-endian
    EXPECT_EQ(a.data[17], 248);
    EXPECT_EQ(a.data[14] << 8 | a.data[15], 512);  // bytes per sector
}

TEST(SimKeyBlockCommands, FlexibleDiskPageCanAnswerAZeroGeometry) {
    KeySettings s;
    s.geometry = {0, 0, 0};
    SimKey key(s);
    const auto a = send(key, modeSensePage5Cdb(), 38);
    ASSERT_TRUE(a.result.good());
    EXPECT_EQ(a.data[12], 0);
    EXPECT_EQ(a.data[13], 0);
    EXPECT_EQ(a.data[16], 0);
    EXPECT_EQ(a.data[17], 0);
}

TEST(SimKeyBlockCommands, FlexibleDiskPageHeaderShowsWriteProtection) {
    KeySettings s;
    s.writeProtected = true;
    SimKey key(s);
    // Byte 3 of the header is the device-specific parameter. Its top bit, 0x80, follows the
    // write-protect setting and changes as soon as setWriteProtected is called on the plugged key.
    EXPECT_EQ(send(key, modeSensePage5Cdb(), 38).data[3], 0x80);
    key.setWriteProtected(false);
    EXPECT_EQ(send(key, modeSensePage5Cdb(), 38).data[3], 0x00);
}

TEST(SimKeyBlockCommands, WrittenSectorsReadBackEqual) {
    SimKey key(sized(250000));
    // Sectors 249990 to 249999 are the last ten of 250000, so this write ends exactly on the
    // boundary and must be accepted.
    const Bytes data = pattern(249990, 10, 1);
    ASSERT_TRUE(sendOut(key, write10Cdb(249990, 10), data).good());
    const auto a = send(key, read10Cdb(249990, 10), data.size());
    ASSERT_TRUE(a.result.good());
    EXPECT_EQ(a.result.transferred, data.size());
    EXPECT_EQ(a.data, data);
    // Untouched sectors read as zeros.
    EXPECT_EQ(send(key, read10Cdb(5, 1), 512).data, Bytes(512, 0));
}

// The NT pass-through sends every command in a 14-byte block: the extra bytes are ignored.
TEST(SimKeyBlockCommands, TenByteCommandsArriveInFourteenByteBlocks) {
    SimKey key;
    Bytes cdb = write10Cdb(7, 1);
    // Padding with zeros to 14 bytes leaves the first ten bytes, and so the command, unchanged.
    cdb.resize(14, 0);
    ASSERT_TRUE(sendOut(key, cdb, pattern(7, 1, 9)).good());
    EXPECT_EQ(storedSectors(key, 7, 1), pattern(7, 1, 9));
}

TEST(SimKeyBlockCommands, TransferLengthZeroMovesNothing) {
    SimKey key;
    // A count of zero goes with an empty buffer and the direction None.
    const auto a = send(key, read10Cdb(0, 0), 0, DataDirection::None);
    EXPECT_TRUE(a.result.good());
    EXPECT_EQ(a.result.transferred, 0u);
}

struct RefusedWrite {
    const char* name;
    uint32_t lba;
    uint16_t count;
    bool writeProtected;
    Sense expected;
};

class SimKeyRefusedWrites : public ::testing::TestWithParam<RefusedWrite> {};

TEST_P(SimKeyRefusedWrites, AreRefusedAndChangeNothing) {
    const RefusedWrite& c = GetParam();
    KeySettings s = sized(1000);
    s.writeProtected = c.writeProtected;
    auto storage = std::make_shared<machine::sim::MemoryStorage>();
    // Sectors 990 to 999 hold seed-3 data before the attempt, and every refused write carries seed
    // 4, so any partial write would show in the final comparison.
    const Bytes before = pattern(990, 10, 3);
    storage->write(990, before);
    SimKey key(s, storage);

    const auto result = sendOut(key, write10Cdb(c.lba, c.count), pattern(c.lba, c.count, 4));
    EXPECT_EQ(result.status, machine::sim::scsi::kCheckCondition);
    EXPECT_EQ(result.sense, c.expected);
    EXPECT_EQ(result.transferred, 0u);
    EXPECT_EQ(storedSectors(key, 990, 10), before);
    // The sense stays for the REQUEST SENSE that follows.
    const auto sense = send(key, requestSenseCdb(), 18);
    // In fixed-format sense data the sense key is at byte 2 and the additional sense code at byte
    // 12.
    EXPECT_EQ(sense.data[2], c.expected.key);
    EXPECT_EQ(sense.data[12], c.expected.asc);
}

// StraddlingTheEnd covers 995 to 1004 of 1000 sectors, and StartingPastTheEnd begins at 1000, one
// past the last LBA 999. HugeLba plus a count of 2 wraps to 1 in 32-bit arithmetic, so it catches
// an end check that adds in 32 bits. WriteProtected is in range but is refused for protection.
INSTANTIATE_TEST_SUITE_P(
    Cases, SimKeyRefusedWrites,
    ::testing::Values(RefusedWrite{"StraddlingTheEnd", 995, 10, false, Sense::lbaOutOfRange()},
                      RefusedWrite{"StartingPastTheEnd", 1000, 1, false, Sense::lbaOutOfRange()},
                      RefusedWrite{"HugeLba", 0xFFFFFFFF, 2, false, Sense::lbaOutOfRange()},
                      RefusedWrite{"WriteProtected", 990, 10, true, Sense::writeProtected()}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SimKeyBlockCommands, ReadsBeyondTheLastSectorAreRefused) {
    SimKey key(sized(1000));
    // 999 plus 2 ends one past the last sector, and the refused read leaves the zero-filled buffer
    // as it was. The one-sector read of 999 alone succeeds.
    auto a = send(key, read10Cdb(999, 2), 1024);
    EXPECT_EQ(a.result.sense, Sense::lbaOutOfRange());
    EXPECT_EQ(a.data, Bytes(1024, 0));
    EXPECT_TRUE(send(key, read10Cdb(999, 1), 512).result.good());
}

TEST(SimKeyBlockCommands, WriteProtectedKeyStillReads) {
    KeySettings s;
    s.writeProtected = true;
    SimKey key(s);
    EXPECT_TRUE(send(key, read10Cdb(0, 1), 512).result.good());
}

TEST(SimKeyBlockCommands, KeyWithoutMediumAnswersNotReady) {
    // With zero sectors the key answers not ready. A null storage gives the same sense for writes,
    // yet INQUIRY still succeeds because it needs no medium.
    SimKey key(sized(0));
    EXPECT_EQ(send(key, readCapacityCdb(), 8).result.sense, Sense::mediumNotPresent());
    EXPECT_EQ(send(key, read10Cdb(0, 1), 512).result.sense, Sense::mediumNotPresent());
    SimKey noStorage(KeySettings{}, nullptr);
    EXPECT_EQ(sendOut(noStorage, write10Cdb(0, 1), Bytes(512, 1)).sense,
              Sense::mediumNotPresent());
    EXPECT_TRUE(send(noStorage, inquiryCdb(), 96).result.good());
}
