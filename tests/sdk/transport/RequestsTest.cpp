// ScsiRequest, RunRequest's reply check and the standard commands.
#include "TransportFixture.h"
#include "sdk/transport/DeviceFile.h"
#include "sdk/transport/RunRequest.h"
#include "sdk/transport/StandardCommands.h"

namespace transporttest {
namespace {

TEST(ScsiRequest, OwnsOrBorrowsItsBuffer) {
    // The arguments are data length, CDB length, opcode and direction. The request allocates its
    // own zeroed 18-byte buffer, puts the opcode in CDB byte 0 and sets the LUN to 0xFF by
    // default.
    sdk::ScsiRequest owned(18, 6, 0x03, sdk::kDirectionIn);
    EXPECT_TRUE(owned.OwnsData());
    EXPECT_EQ(Bytes(owned.Data(), owned.Data() + 18), Bytes(18, 0));
    EXPECT_EQ(Bytes(owned.Cdb(), owned.Cdb() + 6), (Bytes{0x03, 0, 0, 0, 0, 0}));
    EXPECT_EQ(owned.Lun(), 0xFF);
    // The data length may shrink within the 18-byte capacity but not grow past it, and the
    // capacity stays 18.
    EXPECT_FALSE(owned.SetDataLength(19));
    EXPECT_TRUE(owned.SetDataLength(10));
    EXPECT_EQ(owned.DataLength(), 10u);
    EXPECT_EQ(owned.DataCapacity(), 18u);

    Bytes mine(512, 9);
    // Here the caller's 512-byte buffer is used in place, and the last argument sets LUN 0.
    sdk::ScsiRequest borrowed(mine.data(), 512, 10, 0x28, sdk::kDirectionIn, 0);
    EXPECT_FALSE(borrowed.OwnsData());
    EXPECT_EQ(borrowed.Data(), mine.data());
    EXPECT_EQ(borrowed.Lun(), 0);
}

// A request that refuses every reply.
class PickyRequest : public sdk::ScsiRequest {
public:
    PickyRequest() : ScsiRequest(8, 10, 0x25, sdk::kDirectionIn) {}
    bool CheckReply() override {
        ++checks;
        return false;
    }
    int checks = 0;
};

class RequestsTest : public TransportTest {};

TEST_F(RequestsTest, TheReplyIsCheckedOnlyAfterASuccessfulExecution) {
    start(Family::WinXP);
    sdk::DeviceFile file(&record);
    file.Open(sdk::kPathKindAny);
    PickyRequest request;
    // The key answers, so CheckReply runs once, and its false makes RunRequest fail.
    EXPECT_FALSE(sdk::RunRequest(file.Handle(), request));
    EXPECT_EQ(request.checks, 1);
    key->failCommand(1);
    EXPECT_FALSE(sdk::RunRequest(file.Handle(), request));
    // When execution fails, CheckReply is not called and the count stays at 1.
    EXPECT_EQ(request.checks, 1);
}

TEST_F(RequestsTest, StandardCommandsBringTheirReplies) {
    KeySettings s;
    s.firmware = "3.00";  // identifies with 46 bytes
    start(Family::WinXP, std::make_shared<SimKey>(s));
    sdk::DeviceFile file(&record);
    file.Open(sdk::kPathKindAny);

    auto inquiry = sdk::MakeInquiry();
    ASSERT_TRUE(sdk::RunRequest(file.Handle(), *inquiry));
    // Standard INQUIRY data puts the vendor id in bytes 8 to 15 and the revision in bytes 32 to
    // 35, which carry the firmware string.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(inquiry->Data()) + 8, 8), "Qor     ");
    EXPECT_EQ(std::string(reinterpret_cast<char*>(inquiry->Data()) + 32, 4), "3.00");

    key->makeNotReady(60000);
    auto sense = sdk::MakeRequestSense();
    ASSERT_TRUE(sdk::RunRequest(file.Handle(), *sense));
    // Byte 2 of the fixed sense data holds the sense key.
    EXPECT_EQ(sense->Data()[2], 0x02);  // not ready

    auto identify = sdk::MakeIdentify();
    EXPECT_EQ(identify->DataCapacity(), 47u);
    // The buffer holds 47 bytes but this firmware returns 46, so the length is cut to match.
    ASSERT_TRUE(identify->SetDataLength(46));
    ASSERT_TRUE(sdk::RunRequest(file.Handle(), *identify));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(identify->Data()) + 24, 16), "DK0123456789ABCD");
    const auto log = key->commandLog();
    // The CDB still asks for the full capacity, 47 in byte 9, while the transfer moves 46.
    EXPECT_EQ(slice(log.back().cdb, 0, 12), (Bytes{0xA3, 0x05, 0, 0, 0, 0, 0, 0, 0, 47, 0, 0}));
    EXPECT_EQ(log.back().dataLength, 46u);
}

}  // namespace
}  // namespace transporttest
