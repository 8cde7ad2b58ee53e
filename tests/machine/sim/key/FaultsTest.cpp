// Faults on demand and the command log.
#include <gtest/gtest.h>

#include "KeyCommands.h"

using namespace keytest;
using machine::sim::KeySettings;
using machine::sim::Outcome;
using machine::sim::Sense;

TEST(SimKeyFaults, TheNthCommandFromNowFailsAndChangesNothing) {
    SimKey key;
    // Counting starts with the next command. Here the INQUIRY is first, the REQUEST SENSE second
    // and the WRITE third, so the write is the one that fails.
    key.failCommand(3);
    EXPECT_TRUE(send(key, inquiryCdb(), 96).result.good());
    EXPECT_TRUE(send(key, requestSenseCdb(), 18).result.good());  // every command counts
    const auto failed = sendOut(key, write10Cdb(10, 2), pattern(10, 2, 5));
    EXPECT_EQ(failed.status, machine::sim::scsi::kCheckCondition);
    EXPECT_EQ(failed.sense, Sense::internalFailure());
    EXPECT_EQ(storedSectors(key, 10, 2), Bytes(1024, 0));
    // The failure's sense survives for the next REQUEST SENSE, whose byte 2 carries its sense key.
    EXPECT_EQ(send(key, requestSenseCdb(), 18).data[2], 0x04);
    // The fault fires once: the same write, now the fifth command, goes through.
    EXPECT_TRUE(sendOut(key, write10Cdb(10, 2), pattern(10, 2, 5)).good());
}

TEST(SimKeyFaults, AWriteTouchingABadLbaFailsWholeAndEveryTime) {
    SimKey key;
    // Any write whose range covers sector 100 fails as a whole, and the fault stays until
    // clearFaults.
    key.failWritesAt(100);
    for (int attempt = 0; attempt < 2; ++attempt) {
        // Sectors 96 to 103 include 100, so both attempts fail and none of the eight sectors is
        // written.
        const auto r = sendOut(key, write10Cdb(96, 8), pattern(96, 8, 1));
        EXPECT_EQ(r.sense, Sense::writeError());
    }
    EXPECT_EQ(storedSectors(key, 96, 8), Bytes(8 * 512, 0));
    // Neighbours and reads are fine.
    EXPECT_TRUE(sendOut(key, write10Cdb(90, 10), pattern(90, 10, 1)).good());
    EXPECT_TRUE(sendOut(key, write10Cdb(101, 1), pattern(101, 1, 1)).good());
    EXPECT_TRUE(send(key, read10Cdb(100, 1), 512).result.good());
    key.clearFaults();
    EXPECT_TRUE(sendOut(key, write10Cdb(96, 8), pattern(96, 8, 1)).good());
}

TEST(SimKeyFaults, GarbageReplacesTheDataOfTheChosenCommandOnly) {
    SimKey reference;
    const Bytes honest = send(reference, inquiryCdb(), 96).data;
    SimKey key;
    // Garbage is chosen per opcode: only INQUIRY (0x12) replies are replaced, and the full 96
    // bytes are still reported as transferred.
    key.answerGarbage(0x12);
    const auto garbled = send(key, inquiryCdb(), 96);
    EXPECT_TRUE(garbled.result.good());
    EXPECT_EQ(garbled.result.transferred, 96u);
    EXPECT_NE(garbled.data, honest);
    EXPECT_EQ(send(key, readCapacityCdb(), 8).data, send(reference, readCapacityCdb(), 8).data);
}

TEST(SimKeyFaults, GarbageForOneVendorCodeLeavesTheOthers) {
    SimKey reference;
    SimKey key;
    // The vendor code travels in bytes 1 and 2 of the block, and only replies to code 0x0040 are
    // replaced.
    key.answerGarbageForVendorCode(0x0040);
    EXPECT_NE(send(key, vendorCdb(0x0040), 20).data, send(reference, vendorCdb(0x0040), 20).data);
    EXPECT_EQ(send(key, vendorCdb(0x0007), 4).data, send(reference, vendorCdb(0x0007), 4).data);
}

// The rewrite sees each reply the key made, with its command, and what it writes is what the
// host gets; a failed command and a command without data to the host are not offered to it.
TEST(SimKeyFaults, ARewriteReplacesTheRepliesTheHostGets) {
    SimKey reference;
    SimKey key;
    std::vector<std::pair<uint8_t, Bytes>> seen;
    key.rewriteReplies([&seen](std::span<const uint8_t> cdb, std::span<uint8_t> reply) {
        // The callback records the reply before changing it, so seen holds what the key produced
        // while the host gets the flipped first byte.
        seen.emplace_back(cdb[0], Bytes(reply.begin(), reply.end()));
        if (cdb[0] == 0x25) reply[0] ^= 0xFF;
    });
    const Bytes capacity = send(reference, readCapacityCdb(), 8).data;
    Bytes expected = capacity;
    expected[0] ^= 0xFF;
    EXPECT_EQ(send(key, readCapacityCdb(), 8).data, expected);
    EXPECT_EQ(send(key, inquiryCdb(), 96).data, send(reference, inquiryCdb(), 96).data);
    ASSERT_TRUE(sendOut(key, write10Cdb(0, 1), pattern(0, 1, 2)).good());
    key.failCommand(1);
    EXPECT_FALSE(send(key, inquiryCdb(), 96).result.good());
    // The WRITE sends data out, and the INQUIRY after failCommand(1) fails. That leaves only the
    // READ CAPACITY and the earlier INQUIRY for the callback.
    ASSERT_EQ(seen.size(), 2u) << "the write and the failed command carry nothing to rewrite";
    EXPECT_EQ(seen[0], std::make_pair(uint8_t{0x25}, capacity));
    EXPECT_EQ(seen[1].first, 0x12);

    // An empty function removes the rewrite, and replies come through unchanged again.
    key.rewriteReplies({});
    EXPECT_EQ(send(key, readCapacityCdb(), 8).data, capacity);
}

TEST(SimKeyFaults, AGoneKeyAnswersNothingAndKeepsItsData) {
    SimKey key;
    ASSERT_TRUE(sendOut(key, write10Cdb(0, 1), pattern(0, 1, 2)).good());
    key.goAway();
    EXPECT_TRUE(key.isGone());
    const auto r = sendOut(key, write10Cdb(0, 1), pattern(0, 1, 3));
    EXPECT_EQ(r.outcome, Outcome::DeviceGone);
    EXPECT_FALSE(r.good());
    EXPECT_EQ(send(key, inquiryCdb(), 96).result.outcome, Outcome::DeviceGone);
    // A gone key writes nothing into the buffer, so the REQUEST SENSE buffer stays all zero.
    EXPECT_EQ(send(key, requestSenseCdb(), 18).data, Bytes(18, 0));
    // The refused seed-3 write never reaches storage. The seed-2 data written before goAway is
    // kept and is there again after comeBack.
    EXPECT_EQ(storedSectors(key, 0, 1), pattern(0, 1, 2));
    key.comeBack();
    EXPECT_TRUE(send(key, inquiryCdb(), 96).result.good());
}

namespace {

// A WRITE of sectors 20 to 27 that the key vanishes during: gone, holding sectors 20 to 23.
void expectOnlyTheFirstHalfWritten(SimKey& key) {
    const Bytes data = pattern(20, 8, 7);
    // On a fresh key only sectors 20 to 23 take the data, and 24 to 27 stay zero.
    EXPECT_EQ(sendOut(key, write10Cdb(20, 8), data).outcome, Outcome::DeviceGone);
    const Bytes stored = storedSectors(key, 20, 8);
    EXPECT_EQ(Bytes(stored.begin(), stored.begin() + 4 * 512),
              Bytes(data.begin(), data.begin() + 4 * 512));
    EXPECT_EQ(Bytes(stored.begin() + 4 * 512, stored.end()), Bytes(4 * 512, 0));
}

}  // namespace

TEST(SimKeyFaults, AKeyPulledDuringAWriteHoldsItsFirstHalf) {
    SimKey key;
    // Counting starts with the next command. The INQUIRY is first and passes, the WRITE is second
    // and is cut halfway, and the key stays gone after it.
    key.goAwayDuring(2);
    EXPECT_TRUE(send(key, inquiryCdb(), 96).result.good());
    expectOnlyTheFirstHalfWritten(key);
    EXPECT_EQ(send(key, inquiryCdb(), 96).result.outcome, Outcome::DeviceGone);
}

// Pulled during the write that reaches a sector: writes elsewhere go through first, the one that
// covers it keeps its first half, and from then on the key is gone, also for its file system.
TEST(SimKeyFaults, AKeyPulledAtAChosenSectorHoldsTheFirstHalfOfThatWrite) {
    SimKey key;
    key.goAwayDuringWriteTo(25);
    EXPECT_TRUE(sendOut(key, write10Cdb(10, 4), pattern(10, 4, 3)).good());
    // Before the key is pulled, the file system may write anywhere, even next to the chosen
    // sector.
    EXPECT_TRUE(key.fileSystemMayWrite(24, 1));
    expectOnlyTheFirstHalfWritten(key);
    EXPECT_TRUE(key.isGone());
    // Once the key is gone, the file system is refused any sector, 24 included.
    EXPECT_FALSE(key.fileSystemMayWrite(24, 1));
}

// A sector the key refuses to write is refused to its file system as well.
TEST(SimKeyFaults, AFailingSectorFailsTheFileSystemsWritesThere) {
    SimKey key;
    key.failWritesAt(40);
    // 38 to 41 covers the bad sector 40, while 41 to 44 starts past it.
    EXPECT_FALSE(key.fileSystemMayWrite(38, 4));
    EXPECT_TRUE(key.fileSystemMayWrite(41, 4));
    key.clearFaults();
    EXPECT_TRUE(key.fileSystemMayWrite(38, 4));
}

TEST(SimKeyLog, RecordsEveryCommandInOrderWithItsAnswer) {
    SimKey key;
    EXPECT_EQ(key.commandCount(), 0u);
    EXPECT_TRUE(key.commandLog().empty());
    send(key, inquiryCdb(), 96);
    // LBA 5000000 lies beyond the default key's sectors, so the write is logged with an
    // out-of-range sense.
    sendOut(key, write10Cdb(5000000, 1), Bytes(512, 0));
    key.goAway();
    // Commands to a gone key are still logged and counted, with a DeviceGone outcome.
    send(key, vendorCdb(0x0043), 0, DataDirection::None);

    const auto log = key.commandLog();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(key.commandCount(), 3u);
    EXPECT_EQ(log[0].cdb, inquiryCdb());
    EXPECT_EQ(log[0].direction, DataDirection::In);
    EXPECT_EQ(log[0].dataLength, 96u);
    EXPECT_TRUE(log[0].result.good());
    EXPECT_EQ(log[1].opcode(), 0x2A);
    EXPECT_EQ(log[1].result.sense, Sense::lbaOutOfRange());
    EXPECT_EQ(log[2].cdb, vendorCdb(0x0043));
    EXPECT_EQ(log[2].result.outcome, Outcome::DeviceGone);

    // Clearing the log also resets commandCount to zero.
    key.clearCommandLog();
    EXPECT_TRUE(key.commandLog().empty());
    EXPECT_EQ(key.commandCount(), 0u);
}
