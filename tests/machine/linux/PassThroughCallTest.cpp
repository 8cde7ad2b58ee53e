// NT pass-through blocks carried as SG_IO requests, and the sg results written back as the
// platform writes them. The sg side is recorded data: no device is needed.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "machine/AddressWindow.h"
#include "machine/LittleEndian.h"
#include "machine/ScsiPassThrough.h"
#include "machine/Storage.h"
#include "machine/SystemErrors.h"
#include "machine/linux/PassThroughCall.h"

namespace machine::linuxhost {
namespace {

// 48 + 32 = 80, so the data area follows the sense room directly, and plainBlock sizes the vector
// to 80 + length.
constexpr uint32_t kSenseOffset = 48;
constexpr uint32_t kDataOffset = 80;

// A plain block: header, 32 bytes of sense room at 48, data at 80.
std::vector<uint8_t> plainBlock(uint8_t dataIn, uint32_t length, std::vector<uint8_t> cdb,
                                uint32_t timeout = 20) {
    // The block is zero-filled, so every field plainBlock does not set reads as zero.
    std::vector<uint8_t> b(kDataOffset + length, 0);
    putLe16(&b[spt::kLength], spt::kHeaderSize);
    b[spt::kCdbLength] = static_cast<uint8_t>(cdb.size());
    b[spt::kSenseInfoLength] = 32;
    b[spt::kDataIn] = dataIn;
    putLe32(&b[spt::kDataTransferLength], length);
    // The timeout is in seconds; the request carries it multiplied by 1000.
    putLe32(&b[spt::kTimeOutValue], timeout);
    // In the plain form the data buffer field holds an offset into the block, not an address.
    putLe32(&b[spt::kDataBuffer], kDataOffset);
    putLe32(&b[spt::kSenseInfoOffset], kSenseOffset);
    std::copy(cdb.begin(), cdb.end(), b.begin() + spt::kCdb);
    return b;
}

// Block sizes are passed as the call's input and output lengths.
uint32_t size(const std::vector<uint8_t>& b) { return static_cast<uint32_t>(b.size()); }

TEST(PassThroughCallTest, ARead10BecomesAnSgReadAndComesBackWithItsData) {
    // A READ(10) whose CDB transfer length is 2, with 1024 bytes of data room.
    auto block = plainBlock(spt::kDataInFromDevice, 1024, {0x28, 0, 0, 0, 0, 8, 0, 0, 2, 0});
    PassThroughCall call(kIoctlScsiPassThrough, block.data(), size(block), size(block));
    ASSERT_EQ(call.error(), 0u);
    // The built sg request is edited in place to stand for the device's answer before finish is
    // called.
    sg_io_hdr_t& r = call.request();
    EXPECT_EQ(r.interface_id, 'S');
    EXPECT_EQ(r.dxfer_direction, SG_DXFER_FROM_DEV);
    EXPECT_EQ(r.cmd_len, 10);
    EXPECT_EQ(r.cmdp[0], 0x28);
    EXPECT_EQ(r.cmdp[5], 8);
    EXPECT_EQ(r.dxfer_len, 1024u);
    EXPECT_EQ(r.timeout, 20000u);  // seconds become milliseconds
    // There is room for at least the 32 sense bytes the block asked for.
    EXPECT_GE(r.mx_sb_len, 32);
    // The device answers: the data arrives, all of it.
    std::memset(r.dxferp, 0xA5, r.dxfer_len);
    r.status = 0;
    r.resid = 0;
    std::vector<uint8_t> out(block.size(), 0);
    uint32_t returned = 0, error = 0;
    // With errno 0, finish copies the result into out; returned runs from the header to the end of
    // the data, 80 + 1024.
    ASSERT_TRUE(call.finish(0, out.data(), size(out), &returned, &error));
    EXPECT_EQ(returned, kDataOffset + 1024);
    EXPECT_EQ(out[spt::kScsiStatus], 0);
    EXPECT_EQ(getLe32(&out[spt::kDataTransferLength]), 1024u);
    // No sense was written, so the sense length comes back as zero.
    EXPECT_EQ(out[spt::kSenseInfoLength], 0);
    EXPECT_EQ(out[kDataOffset], 0xA5);
    EXPECT_EQ(out[kDataOffset + 1023], 0xA5);
}

TEST(PassThroughCallTest, AShortTransferAndACheckConditionComeBackAsThePlatformReportsThem) {
    // An allocation length of 18 against 512 bytes of data room.
    auto block = plainBlock(spt::kDataInFromDevice, 512, {0x03, 0, 0, 0, 18, 0});
    PassThroughCall call(kIoctlScsiPassThrough, block.data(), size(block), size(block));
    ASSERT_EQ(call.error(), 0u);
    sg_io_hdr_t& r = call.request();
    r.status = 0x02;  // CHECK CONDITION
    // A residue of 494 means 512 − 494 = 18 bytes moved, and that becomes the transfer length
    // written back.
    r.resid = 512 - 18;
    const uint8_t sense[18] = {0x70, 0, 0x07, 0, 0, 0, 0, 10, 0, 0, 0, 0, 0x27, 0x00};
    std::memcpy(r.sbp, sense, sizeof sense);
    r.sb_len_wr = sizeof sense;
    std::vector<uint8_t> out(block.size(), 0);
    uint32_t returned = 0, error = 0;
    ASSERT_TRUE(call.finish(0, out.data(), size(out), &returned, &error));
    EXPECT_EQ(out[spt::kScsiStatus], 0x02);
    EXPECT_EQ(getLe32(&out[spt::kDataTransferLength]), 18u);
    EXPECT_EQ(out[spt::kSenseInfoLength], 18);
    EXPECT_EQ(out[kSenseOffset + 2], 0x07);   // data protect
    EXPECT_EQ(out[kSenseOffset + 12], 0x27);  // write protected
    // returned stops at the end of the bytes actually moved: 80 + 18.
    EXPECT_EQ(returned, kDataOffset + 18);
}

TEST(PassThroughCallTest, TheDirectFormWritesFromTheCallersBufferAndCutsSenseToItsRoom) {
    std::vector<uint8_t> data(512, 0x5A);
    // The direct form names an address rather than an offset, so the caller's buffer is first
    // mapped into the address window.
    const auto mapping = addressWindow().map(data.data(), data.size());
    auto block = plainBlock(spt::kDataOut, 512, {0x2A, 0, 0, 0, 0, 0, 0, 0, 1, 0});
    // The block now ends after 8 bytes of sense room and has no data area of its own.
    block.resize(kSenseOffset + 8);
    block[spt::kSenseInfoLength] = 8;
    putLe32(&block[spt::kDataBuffer], mapping.address());
    PassThroughCall call(kIoctlScsiPassThroughDirect, block.data(), size(block), size(block));
    ASSERT_EQ(call.error(), 0u);
    sg_io_hdr_t& r = call.request();
    EXPECT_EQ(r.dxfer_direction, SG_DXFER_TO_DEV);
    // The request points straight at the caller's buffer.
    EXPECT_EQ(r.dxferp, data.data());
    r.status = 0x02;
    // The device reports 18 sense bytes, more than the 8 bytes of room.
    r.sb_len_wr = 18;
    r.sbp[2] = 0x03;
    std::vector<uint8_t> out(block.size(), 0);
    uint32_t returned = 0, error = 0;
    ASSERT_TRUE(call.finish(0, out.data(), size(out), &returned, &error));
    // Only 8 of the 18 sense bytes fit, so the sense length is cut to 8 and returned ends at 48 +
    // 8 = 56.
    EXPECT_EQ(out[spt::kSenseInfoLength], 8);
    EXPECT_EQ(out[kSenseOffset + 2], 0x03);
    EXPECT_EQ(returned, kSenseOffset + 8);
}

TEST(PassThroughCallTest, NoDataMeansNoDirectionAndBadBlocksAreNeverSent) {
    // A data length of zero gives SG_DXFER_NONE, even though the block names the from-device
    // direction.
    auto ready = plainBlock(spt::kDataInFromDevice, 0, {0x00, 0, 0, 0, 0, 0});
    PassThroughCall unit(kIoctlScsiPassThrough, ready.data(), size(ready), size(ready));
    ASSERT_EQ(unit.error(), 0u);
    EXPECT_EQ(unit.request().dxfer_direction, SG_DXFER_NONE);

    // A zero timeout is refused with invalid parameter before anything is sent.
    auto noTimeout = plainBlock(spt::kDataInFromDevice, 8, {0x25}, 0);
    EXPECT_EQ(PassThroughCall(kIoctlScsiPassThrough, noTimeout.data(), size(noTimeout),
                              size(noTimeout)).error(), kErrorInvalidParameter);
    auto dataPastEnd = plainBlock(spt::kDataInFromDevice, 8, {0x25});
    // An output length of 84 leaves only 4 bytes past offset 80, short of the 8 bytes of data.
    EXPECT_EQ(PassThroughCall(kIoctlScsiPassThrough, dataPastEnd.data(), size(dataPastEnd), 84)
                  .error(), kErrorInvalidParameter);
    auto unmapped = plainBlock(spt::kDataInFromDevice, 8, {0x25});
    // In the direct form, an address with no mapping in the window gives no access.
    putLe32(&unmapped[spt::kDataBuffer], 0x7000'0000);
    EXPECT_EQ(PassThroughCall(kIoctlScsiPassThroughDirect, unmapped.data(), size(unmapped),
                              size(unmapped)).error(), kErrorNoAccess);
}

TEST(PassThroughCallTest, TransportFailuresBecomeThePlatformsErrors) {
    struct Case {
        const char* what;
        int ioctlErrno;
        uint16_t host;
        uint16_t driver;
        uint32_t error;
    };
    // A nonzero ioctl errno maps to a platform error; with errno 0, a nonzero host or driver
    // status maps instead.
    const Case cases[] = {
        {"pulled out", ENODEV, 0, 0, kErrorDeviceNotConnected},
        {"no right to send it", EPERM, 0, 0, kErrorAccessDenied},
        {"no connection", 0, 0x01, 0, kErrorDeviceNotConnected},
        {"timed out", 0, 0x03, 0, kErrorSemTimeout},
        {"driver timed out", 0, 0, 0x06, kErrorSemTimeout},
        {"bus reset", 0, 0x08, 0, kErrorIoDevice},
        {"other errno", EIO, 0, 0, kErrorIoDevice},
    };
    for (const Case& c : cases) {
        auto block = plainBlock(spt::kDataInFromDevice, 36, {0x12, 0, 0, 0, 36, 0});
        PassThroughCall call(kIoctlScsiPassThrough, block.data(), size(block), size(block));
        call.request().host_status = c.host;
        call.request().driver_status = c.driver;
        std::vector<uint8_t> out(block.size(), 0xEE);
        // returned starts at 7, so seeing 0 afterwards shows that finish wrote it.
        uint32_t returned = 7, error = 0;
        // On a transport failure, finish returns false, sets the platform error and zero returned,
        // and leaves out untouched.
        EXPECT_FALSE(call.finish(c.ioctlErrno, out.data(), size(out), &returned, &error)) << c.what;
        EXPECT_EQ(error, c.error) << c.what;
        EXPECT_EQ(returned, 0u) << c.what;
        EXPECT_EQ(out[0], 0xEE) << c.what;  // nothing written back
    }
}

}  // namespace
}  // namespace machine::linuxhost
