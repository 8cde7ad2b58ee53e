// The facade's queries that ask the key: capacity (the key's, its volume's), device flags,
// feature flag.
#include <optional>

#include "TransportFixture.h"
#include "common/CaseName.h"
#include "machine/sim/plug/FactoryVolume.h"
#include "sdk/core/Facade.h"
#include "sdk/transport/DeviceQueries.h"

namespace transporttest {
namespace {

class DeviceQueriesTest : public TransportTest {
protected:
    // Sets the firmware string that the queries go by, starts an XP machine with that key and
    // makes a handle on the fixture's record.
    void startWith(const char* firmware, KeySettings settings = {}) {
        settings.firmware = firmware;
        start(Family::WinXP, std::make_shared<SimKey>(settings));
        handle = sdk::DeviceHandle(&record);
    }
    sdk::DeviceHandle handle;
};

TEST_F(DeviceQueriesTest, CapacityBelow2_5ComesFromReadCapacity) {
    KeySettings s;
    s.reservedSectors = 5000;
    startWith("2.01", s);
    uint64_t bytes = 1;
    ASSERT_EQ(sdk::GetCapacity(handle, &bytes), 0u);
    // READ CAPACITY gives the last address 249,999, so 250,000 sectors of 512 bytes make
    // 128,000,000 bytes, or 125,000 KiB; the 5000 reserved sectors are not counted.
    EXPECT_EQ(bytes, 125000ull * 1024);
    ASSERT_EQ(key->commandLog().size(), 1u);
    EXPECT_EQ(key->commandLog()[0].opcode(), 0x25);
}

TEST_F(DeviceQueriesTest, CapacityFrom2_5IsTheDepositAreaTotal) {
    KeySettings s;
    s.reservedSectors = 5000;
    s.sectorCount = 0x00900000;  // 4.5 GiB: the product needs 64 bits
    startWith("2.50", s);
    uint64_t bytes = 0;
    ASSERT_EQ(sdk::GetCapacity(handle, &bytes), 0u);
    // From 2.50 the size is the deposit area: 0x00900000 sectors plus the 5000 reserved, times
    // 512, gives 4,834,398,208 bytes, more than 32 bits can hold.
    EXPECT_EQ(bytes, (0x00900000ull + 5000) * 512);
    EXPECT_EQ(key->commandLog()[0].cdb[1], 0x40);
}

TEST_F(DeviceQueriesTest, CapacityFailuresGive3AndZero) {
    startWith("2.01");
    uint64_t bytes = 77;
    // With the key failing a command, GetCapacity answers 3 and sets the output to zero instead of
    // leaving it at 77.
    key->failCommand(1);
    EXPECT_EQ(sdk::GetCapacity(handle, &bytes), 3u);
    EXPECT_EQ(bytes, 0u);
    sdk::DeviceRecord elsewhere = record;
    // Bit 9 is J:, a drive the key does not have, so the same 3 comes back.
    elsewhere.SetDriveMask(1u << 9);
    EXPECT_EQ(sdk::GetCapacity(sdk::DeviceHandle(&elsewhere), &bytes), 3u);
    // A null output gives 39, and an empty DeviceHandle gives 9.
    EXPECT_EQ(sdk::GetCapacity(handle, nullptr), 39u);
    EXPECT_EQ(sdk::GetCapacity(sdk::DeviceHandle(), &bytes), 9u);
}

// What the window shows: the volume as its file system sizes it, smaller than the raw key, and
// asked only after the key answered as GetCapacity asks it.
TEST_F(DeviceQueriesTest, VolumeCapacityIsTheFileSystemsSizeOnceTheKeyAnswers) {
    KeySettings s;
    s.sectorCount = 65536;
    startWith("4.30", s);
    std::optional<uint64_t> volume = 1;
    ASSERT_EQ(sdk::GetVolumeCapacity(handle, &volume), 0u);
    EXPECT_FALSE(volume) << "a blank key has no file system to size";
    ASSERT_EQ(key->commandLog().size(), 1u);
    EXPECT_EQ(key->commandLog()[0].cdb[1], 0x40) << "the key is asked first";

    // Puts a factory file system on the key's storage, so the machine's free-space call has a
    // volume to size.
    ASSERT_TRUE(machine::sim::writeFactoryVolume(*key->storage(), s.sectorCount, 0x5EED));
    machine::DiskSpace space;
    ASSERT_TRUE(pc->storage().getDiskFreeSpaceEx("E:\\", space));
    ASSERT_EQ(sdk::GetVolumeCapacity(handle, &volume), 0u);
    ASSERT_TRUE(volume);
    // The expected value comes from the machine's own free-space query on E:, and the SDK has to
    // report that same total.
    EXPECT_EQ(*volume, space.totalBytes);
    // 65536 sectors of 512 bytes make 33,554,432 raw bytes, and the volume has to come out
    // smaller.
    EXPECT_LT(*volume, 65536ull * 512) << "the volume, not the raw key";
}

TEST_F(DeviceQueriesTest, VolumeCapacityFailuresLeaveItEmpty) {
    KeySettings s;
    s.sectorCount = 65536;
    startWith("4.30", s);
    ASSERT_TRUE(machine::sim::writeFactoryVolume(*key->storage(), s.sectorCount, 0x5EED));
    std::optional<uint64_t> volume = 1;
    key->failCommand(1);
    EXPECT_EQ(sdk::GetVolumeCapacity(handle, &volume), 3u) << "a key that does not answer";
    EXPECT_FALSE(volume);
    EXPECT_EQ(sdk::GetVolumeCapacity(handle, nullptr), 39u);
    EXPECT_EQ(sdk::GetVolumeCapacity(sdk::DeviceHandle(), &volume), 9u);
}

TEST_F(DeviceQueriesTest, DeviceFlagsOnA4_2KeyAre0WithoutACommand) {
    startWith("4.20");
    uint32_t flags = 99;
    EXPECT_EQ(sdk::GetDeviceFlags(handle, &flags), 0u);
    EXPECT_EQ(flags, 0u);
    EXPECT_EQ(key->commandCount(), 0u);
}

struct StatusCase {
    friend void PrintTo(const StatusCase& c, std::ostream* out) { zdtest::printCase(c, out); }
    const char* name;
    uint32_t state, bits, flags;
};

class StatusReplyTest : public DeviceQueriesTest,
                        public ::testing::WithParamInterface<StatusCase> {};

TEST_P(StatusReplyTest, DeviceFlagsFrom4_3ComeFromTheStatusReply) {
    const StatusCase& c = GetParam();
    KeySettings s;
    // The key's status reply carries a state and a bit word, and each case gives the flags
    // expected from them.
    s.deviceStatus = {c.state, c.bits};
    startWith("4.30", s);
    uint32_t flags = 99;
    EXPECT_EQ(sdk::GetDeviceFlags(handle, &flags), 0u);
    EXPECT_EQ(flags, c.flags);
    // Bytes 1 and 2 hold code 0x0360, low byte first, the same code as the vendor command built in
    // the access-mode tests.
    EXPECT_EQ(key->commandLog().at(0).cdb[1], 0x60);
    EXPECT_EQ(key->commandLog().at(0).cdb[2], 0x03);
}

// Taken together the cases give this mapping: state 1 gives 3, state 2 gives 2, state 3 gives 0,
// bit 16 adds 4, bit 8 adds 8, and other bits add nothing. So state 1 with bits 8 to 23 set gives
// 3 | 4 | 8 = 15.
INSTANTIATE_TEST_SUITE_P(DeviceQueries, StatusReplyTest,
                         ::testing::Values(StatusCase{"Idle", 0, 0, 0},
                                           StatusCase{"State1", 1, 0, 3},
                                           StatusCase{"State2", 2, 0, 2},
                                           StatusCase{"State3", 3, 0, 0},
                                           StatusCase{"Bit16", 0, 0x00010000, 4},
                                           StatusCase{"Bit8", 0, 0x00000100, 8},
                                           StatusCase{"State1AllMiddleBits", 1, 0x00FFFF00, 15},
                                           StatusCase{"OuterBytesOnly", 0, 0xFF0000FF, 0}),
                         zdtest::CaseName());

TEST_F(DeviceQueriesTest, DeviceFlagsAnswerTheStatusOrAFailure) {
    startWith("4.30");
    uint32_t flags = 99;
    record.SetStatus(12);
    // A record whose status is not connected answers with that status, here 12, and leaves flags
    // untouched at 99.
    EXPECT_EQ(sdk::GetDeviceFlags(handle, &flags), 12u);
    EXPECT_EQ(flags, 99u);
    record.SetStatus(sdk::kStatusConnected);
    key->failCommand(1);
    EXPECT_EQ(sdk::GetDeviceFlags(handle, &flags), 3u);
    EXPECT_EQ(sdk::GetDeviceFlags(handle, nullptr), 39u);
    EXPECT_EQ(sdk::GetDeviceFlags(sdk::DeviceHandle(), &flags), 9u);
}

TEST_F(DeviceQueriesTest, FeatureFlagIsBitOneOfTheFeatureWord) {
    KeySettings s;
    s.writeProtected = true;
    startWith("3.00", s);
    bool flag = false;
    ASSERT_EQ(sdk::GetFeatureFlag(handle, &flag), 0u);
    // The simulated key's write protection sets bit one of its feature word, so the flag follows
    // it.
    EXPECT_TRUE(flag);
    key->setWriteProtected(false);
    ASSERT_EQ(sdk::GetFeatureFlag(handle, &flag), 0u);
    EXPECT_FALSE(flag);
    EXPECT_EQ(key->commandLog().at(0).cdb[1], 0x4A);
    key->failCommand(1);
    EXPECT_EQ(sdk::GetFeatureFlag(handle, &flag), 3u);
}

TEST_F(DeviceQueriesTest, FeatureFlagBelow3_0IsNotSupported) {
    startWith("2.99");
    bool flag = true;
    // Below 3.0 the answer is 21, the flag is left true and no command goes to the key.
    EXPECT_EQ(sdk::GetFeatureFlag(handle, &flag), 21u);
    EXPECT_TRUE(flag);
    EXPECT_EQ(key->commandCount(), 0u);
    EXPECT_EQ(sdk::GetFeatureFlag(sdk::DeviceHandle(), &flag), 9u);
}

}  // namespace
}  // namespace transporttest
