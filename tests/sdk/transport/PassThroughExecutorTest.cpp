// The NT family's executor, byte for byte as its blocks reach the storage stack.
#include "TransportFixture.h"
#include "machine/Storage.h"
#include "sdk/transport/DeviceFile.h"
#include "sdk/transport/SectorAccessInstance.h"
#include "sdk/transport/SendVendorCommand.h"

namespace transporttest {
namespace {

class PassThroughExecutorTest : public TransportTest {};

TEST_F(PassThroughExecutorTest, OneSectorReadGoesOutAsTheDirectForm) {
    start(Family::WinXP);
    Bytes sector(512, 0);
    // Sector 5 is filled with 0x5A so that the read can be told apart from the zeroed buffer.
    key->storage()->write(5, Bytes(512, 0x5A));
    sdk::DeviceFile file(&record);
    ASSERT_NE(file.Open(sdk::kPathKindAny), machine::kInvalidHandle);
    ASSERT_EQ(sdk::GetSectorAccess().Read(file.Handle(), sector.data(), 5, 1), 0u);
    EXPECT_EQ(sector, Bytes(512, 0x5A));

    const auto sent = withCode(requests(), machine::kIoctlScsiPassThroughDirect);
    ASSERT_EQ(sent.size(), 1u);
    const Bytes& b = sent[0].input;
    EXPECT_EQ(sent[0].path, "\\\\.\\E:");
    // The direct form sends and receives the same 80-byte block: a 44-byte header, the sense area
    // at offset 48, and zeros to the end.
    EXPECT_EQ(sent[0].inSize, 80u);
    EXPECT_EQ(sent[0].outSize, 80u);
    EXPECT_EQ(b[0] | b[1] << 8, 44);                 // Length
    EXPECT_EQ(b[3], 0);                             // PathId
    EXPECT_EQ(b[4], 1);                             // TargetId
    EXPECT_EQ(b[5], 0);                             // Lun
    EXPECT_EQ(b[6], 14);                            // CdbLength
    EXPECT_EQ(b[7], 24);                            // SenseInfoLength
    EXPECT_EQ(b[8], 1);                             // DataIn
    EXPECT_EQ(le32(b, 12), 512u);                   // DataTransferLength
    EXPECT_EQ(le32(b, 16), 10u);                    // TimeOutValue
    EXPECT_NE(le32(b, 20), 0u);                     // DataBuffer: a mapped address
    EXPECT_EQ(le32(b, 24), 48u);                    // SenseInfoOffset
    // A READ(10) CDB: LBA 5 big-endian in bytes 2 to 5 and a length of one sector in bytes 7 and
    // 8.
    EXPECT_EQ(slice(b, 28, 10), (Bytes{0x28, 0, 0, 0, 0, 5, 0, 0, 1, 0}));
    EXPECT_EQ(slice(b, 38, 4), Bytes(4, 0));        // the four bytes after the CDB
    EXPECT_EQ(slice(b, 42, 38), Bytes(38, 0));
    EXPECT_EQ(machine::addressWindow().mappedCount(), 0u);  // the data is unmapped after the call
}

TEST_F(PassThroughExecutorTest, FormatDoneGoesOutAsThePlainForm) {
    start(Family::WinXP);
    sdk::DeviceFile file(&record);
    file.Open(sdk::kPathKindAny);
    sdk::VendorCommand done(0, sdk::kVendorFormatDone, sdk::kDirectionOut);
    ASSERT_TRUE(sdk::Send(record, file, done));

    const auto sent = withCode(requests(), machine::kIoctlScsiPassThrough);
    ASSERT_EQ(sent.size(), 1u);
    const Bytes& b = sent[0].input;
    // The plain form sends only the 44-byte header but takes back 80 bytes. With no data, the
    // direction and length are 0 and the data buffer offset points at 80, past the block.
    EXPECT_EQ(sent[0].inSize, 44u);
    EXPECT_EQ(sent[0].outSize, 80u);
    EXPECT_EQ(b.size(), 44u);
    EXPECT_EQ(b[6], 14);
    EXPECT_EQ(b[8], 0);
    EXPECT_EQ(le32(b, 12), 0u);
    EXPECT_EQ(le32(b, 20), 80u);  // DataBufferOffset
    EXPECT_EQ(le32(b, 24), 48u);
    // Code 0x0043 sits low byte first after the 0xFF lead byte, followed by the trailer bytes.
    EXPECT_EQ(slice(b, 28, 14),
              (Bytes{0xFF, 0x43, 0, 0, 0, 0, 0, 0, 0, 0, 'T', 'O', 'R', 'M'}));
    EXPECT_FALSE(key->isReady());  // the key took it: it is busy after a format
}

TEST_F(PassThroughExecutorTest, DepositAreaInfoCarriesItsCodeAndTwentyBytesIn) {
    KeySettings settings;
    settings.reservedSectors = 1000;
    // Win2000 SP4 takes the same pass-through path as XP.
    start(Family::Win2000Sp4, std::make_shared<SimKey>(settings));
    sdk::DeviceFile file(&record);
    file.Open(sdk::kPathKindAny);
    sdk::VendorCommand info(20, sdk::kVendorDepositAreaInfo, sdk::kDirectionIn);
    ASSERT_TRUE(sdk::Send(record, file, info));
    // The total at offset 4 is 251,000: the 250,000 default sectors plus the 1000 reserved ones.
    EXPECT_EQ(le32(Bytes(info.Data(), info.Data() + 20), 4), 251000u);

    const auto log = key->commandLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].cdb, (Bytes{0xFF, 0x40, 0, 0, 0, 0, 0, 0, 0, 0, 0x54, 0x4F, 0x52, 0x4D}));
    EXPECT_EQ(log[0].direction, machine::sim::DataDirection::In);
    // The key saw an In transfer of exactly the 20 bytes the command asked for.
    EXPECT_EQ(log[0].dataLength, 20u);
}

TEST_F(PassThroughExecutorTest, ACheckConditionIsAFailure) {
    start(Family::WinXP);
    sdk::DeviceFile file(&record);
    file.Open(sdk::kPathKindAny);
    Bytes sector(512);
    // Past the end of the medium: the key answers CHECK CONDITION, the call itself succeeds.
    EXPECT_EQ(sdk::GetSectorAccess().Read(file.Handle(), sector.data(), 250000, 1), 3u);
    const auto sent = withCode(requests(), machine::kIoctlScsiPassThroughDirect);
    ASSERT_EQ(sent.size(), 1u);
    // The pass-through call itself succeeded, so the 3 comes from the key's CHECK CONDITION and
    // not from the call.
    EXPECT_TRUE(sent[0].succeeded);
}

}  // namespace
}  // namespace transporttest
