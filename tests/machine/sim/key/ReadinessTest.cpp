// REQUEST SENSE and the not-ready period after FormatDone, on the scaled os clock.
#include <gtest/gtest.h>

#include "KeyCommands.h"
#include "os/Clock.h"

using namespace keytest;
using machine::sim::KeySettings;
using machine::sim::Sense;

namespace {

uint8_t senseKey(SimKey& key) { return send(key, requestSenseCdb(), 18).data[2]; }

}  // namespace

TEST(SimKeyReadiness, RequestSenseOfAReadyKeyIsNoSense) {
    SimKey key;
    const auto a = send(key, requestSenseCdb(), 18);
    ASSERT_TRUE(a.result.good());
    EXPECT_EQ(a.result.transferred, 18u);
    EXPECT_EQ(a.data[0], 0x70);
    EXPECT_EQ(a.data[2], 0);
    EXPECT_EQ(a.data[7], 10);
}

// 20 s of key time: long enough that no scheduling hiccup lets the first answers see it ready.
TEST(SimKeyReadiness, AfterFormatDoneTheKeyIsNotReadyForTheConfiguredTime) {
    KeySettings s;
    s.notReadyMsAfterFormatDone = 20000;
    SimKey key(s);
    const uint64_t before = os::tickCount64();
    ASSERT_TRUE(send(key, vendorCdb(0x0043), 0, DataDirection::None).result.good());

    const auto sense = send(key, requestSenseCdb(), 18);
    ASSERT_TRUE(sense.result.good());
    EXPECT_EQ(sense.data[2], 0x02);  // NOT READY, as a whole byte
    EXPECT_EQ(sense.data[12], 0x04);
    EXPECT_EQ(sense.data[13], 0x01);
    EXPECT_EQ(send(key, read10Cdb(0, 1), 512).result.sense, Sense::becomingReady());

    // Poll as WaitForReady does; the first ready answer comes no earlier than the period.
    const uint64_t giveUp = before + 200000;
    while (senseKey(key) != 0 && os::tickCount64() < giveUp) os::sleepMs(500);
    const uint64_t readyAt = os::tickCount64();
    EXPECT_GE(readyAt - before, 20000u);
    EXPECT_LT(readyAt, giveUp);
    EXPECT_TRUE(key.isReady());
    EXPECT_TRUE(send(key, read10Cdb(0, 1), 512).result.good());
}

TEST(SimKeyReadiness, WhileNotReadyMediaCommandsFailAndQueriesAnswer) {
    SimKey key;
    key.makeNotReady(1000000);
    EXPECT_FALSE(key.isReady());
    EXPECT_EQ(send(key, Bytes{0x00, 0, 0, 0, 0, 0}, 0, DataDirection::None).result.sense,
              Sense::becomingReady());
    EXPECT_EQ(send(key, read10Cdb(0, 1), 512).result.sense, Sense::becomingReady());
    EXPECT_EQ(sendOut(key, write10Cdb(0, 1), Bytes(512, 1)).sense, Sense::becomingReady());
    EXPECT_EQ(send(key, readCapacityCdb(), 8).result.sense, Sense::becomingReady());
    EXPECT_EQ(send(key, modeSensePage5Cdb(), 38).result.sense, Sense::becomingReady());
    EXPECT_EQ(storedSectors(key, 0, 1), Bytes(512, 0));
    EXPECT_TRUE(send(key, inquiryCdb(), 96).result.good());
    EXPECT_TRUE(send(key, identifyCdb(), 47).result.good());
    EXPECT_TRUE(send(key, vendorCdb(0x0040), 20).result.good());

    key.makeNotReady(0);
    EXPECT_TRUE(send(key, Bytes{0x00, 0, 0, 0, 0, 0}, 0, DataDirection::None).result.good());
}

TEST(SimKeyReadiness, SenseOfAFailedCommandIsReportedOnceThenCleared) {
    SimKey key;
    send(key, Bytes{0x1B, 0, 0, 0, 0, 0}, 0, DataDirection::None);  // unknown opcode
    const auto first = send(key, requestSenseCdb(), 18);
    EXPECT_EQ(first.data[2], 0x05);
    EXPECT_EQ(first.data[12], 0x20);
    EXPECT_EQ(senseKey(key), 0);
}

TEST(SimKeyReadiness, UnitAttentionFailsOneCommandAndIsReportedBySense) {
    SimKey key;
    key.raiseUnitAttention();
    EXPECT_TRUE(send(key, inquiryCdb(), 96).result.good());  // INQUIRY is not held up
    EXPECT_EQ(send(key, read10Cdb(0, 1), 512).result.sense, Sense::powerOnReset());
    EXPECT_TRUE(send(key, read10Cdb(0, 1), 512).result.good());

    key.raiseUnitAttention();
    EXPECT_EQ(senseKey(key), 0x06);  // REQUEST SENSE reports it and clears it
    EXPECT_EQ(senseKey(key), 0x00);
    EXPECT_TRUE(send(key, read10Cdb(0, 1), 512).result.good());
}
