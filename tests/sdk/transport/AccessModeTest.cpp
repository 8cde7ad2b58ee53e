// The access mode (HasRawDiskAccess), the executor per platform, and vendor commands in both
// modes.
#include <thread>

#include "TransportFixture.h"
#include "sdk/core/DeviceOpenServiceClient.h"
#include "sdk/core/PlatformInfo.h"
#include "sdk/core/RawDiskAccess.h"
#include "sdk/transport/CSCSIExecNT.h"
#include "sdk/transport/CSCSIExecWin98.h"
#include "sdk/transport/CommandChannel.h"
#include "sdk/transport/DeviceFile.h"
#include "sdk/transport/SendVendorCommand.h"

namespace transporttest {
namespace {

class AccessModeTest : public TransportTest {};

// Each row gives the decision expected for a family, raw-volume open rights and the device-open
// service: the Win98SE and WinMe rows expect access with neither, the XP and Win2000 SP4 rows with
// neither expect none, and the other rows expect access through rights or the service.
TEST_F(AccessModeTest, RawDiskAccessByFamilyRightsAndService) {
    struct Case {
        Family family;
        bool rights, service, expected;
    };
    const Case cases[] = {
        {Family::Win98SE, false, false, true}, {Family::WinMe, false, false, true},
        {Family::Win98, true, false, true},    {Family::WinXP, true, false, true},
        {Family::WinXP, false, true, true},    {Family::WinXP, false, false, false},
        {Family::Win2000Sp4, false, false, false}, {Family::Win2000Sp1, false, true, true},
        {Family::NT4, true, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << machine::sim::familyInfo(c.family).name << " rights "
                                        << c.rights << " service " << c.service);
        MachineDescription d(c.family);
        d.storage.rawVolumeOpenAllowed = c.rights;
        d.storage.deviceOpenService = c.service;
        SimMachine pc(d);
        EXPECT_EQ(sdk::RawDiskAccess::Decide(pc, sdk::PlatformInfo::DetectPlatformType(pc)),
                  c.expected);
        EXPECT_EQ(pc.storageStack().openHandleCount(), 0u);  // the test open is closed again
    }
}

TEST_F(AccessModeTest, TheServiceIsAskedForThisProcessAndComIsInitialisedOncePerThread) {
    MachineDescription d(Family::WinXP);
    d.storage.rawVolumeOpenAllowed = false;
    d.storage.deviceOpenService = true;
    start(d);
    const machine::Handle a = sdk::OpenThroughDeviceOpenService("\\\\.\\E:");
    const machine::Handle b = sdk::OpenThroughDeviceOpenService("\\\\.\\E:");
    EXPECT_NE(a, machine::kInvalidHandle);
    EXPECT_NE(b, machine::kInvalidHandle);
    // Q: is not one of the key's drives, so the service opens nothing and gives back the invalid
    // handle.
    EXPECT_EQ(sdk::OpenThroughDeviceOpenService("\\\\.\\Q:"), machine::kInvalidHandle);
    // Three opens ran on this thread but at most one COM initialisation is counted, and a fresh
    // thread adds exactly one, so initialisation happens once per thread rather than once per
    // call.
    const int onThisThread = pc->comInitializations();
    std::thread([] { sdk::OpenThroughDeviceOpenService("\\\\.\\E:"); }).join();
    EXPECT_EQ(pc->comInitializations(), onThisThread + 1);
    EXPECT_LE(onThisThread, 1);
    stack().closeHandle(a);
    stack().closeHandle(b);
}

TEST_F(AccessModeTest, EachPlatformHasItsExecutor) {
    // Types 2 and 3 map to the 98 executor, 4 to Me, 6 to 8 to NT, and 0 and 5 to none.
    const std::pair<uint32_t, const char*> cases[] = {
        {0, "none"}, {2, "98"}, {3, "98"}, {4, "Me"}, {5, "none"}, {6, "NT"}, {7, "NT"}, {8, "NT"},
    };
    for (const auto& [type, expected] : cases) {
        const sdk::ScsiExecutorChoice choice(type);
        std::string kind = "none";
        if (dynamic_cast<sdk::CSCSIExecNT*>(choice.Executor())) kind = "NT";
        if (dynamic_cast<sdk::CSCSIExecWin98*>(choice.Executor())) kind = "98";
        // The checks run in order and the last match wins, so a WinMe executor reports Me even if
        // it also casts to CSCSIExecWin98.
        if (dynamic_cast<sdk::CSCSIExecWinMe*>(choice.Executor())) kind = "Me";
        EXPECT_EQ(kind, expected) << "PlatformType " << type;
    }
}

TEST(VendorCdb, CodeLittleEndianParametersAndTorm) {
    sdk::VendorCommand command(4, 0x0360, sdk::kDirectionIn);
    command.Params() = {1, 2, 3, 4, 5, 6, 7};
    // Code 0x0360 goes into bytes 1 and 2, low byte first, after the 0xFF lead byte; the seven
    // parameters fill bytes 3 to 9, and four trailer bytes close the 14-byte block.
    EXPECT_EQ(command.Cdb(), (sdk::VendorCdb{0xFF, 0x60, 0x03, 1, 2, 3, 4, 5, 6, 7, 'T', 'O', 'R', 'M'}));
    EXPECT_EQ(command.DataLength(), 4u);
    EXPECT_EQ(command.Lun(), 0xFF);
    EXPECT_EQ(command.Flag1(), 1);
    EXPECT_EQ(command.Flag2(), 0);
    // A zero data length allocates no buffer, so Data is null.
    sdk::VendorCommand none(0, sdk::kVendorFormatDone, sdk::kDirectionOut);
    EXPECT_EQ(none.Data(), nullptr);
}

// A channel standing in for the HID report channel.
class FakeChannel : public sdk::CommandChannel {
public:
    // Records each code it is given and marks the first data byte with 0xAB, so a test can see
    // that the reply came through this channel.
    bool Execute(const sdk::DeviceRecord&, sdk::VendorCommand& command) override {
        codes.push_back(command.Code());
        if (command.DataLength() > 0) command.Data()[0] = 0xAB;
        return true;
    }
    std::vector<uint16_t> codes;
};

TEST_F(AccessModeTest, HidOnlyModeSendsThroughTheRegisteredChannelForHidRecordsOnly) {
    MachineDescription d(Family::WinXP);
    d.storage.rawVolumeOpenAllowed = false;
    start(d);
    sdk::DeviceFile file(&record);
    sdk::VendorCommand info(20, sdk::kVendorDepositAreaInfo, sdk::kDirectionIn);
    sdk::DeviceRecord hid = record;
    hid.SetDeviceType(sdk::kDeviceTypeHid);
    EXPECT_FALSE(sdk::Send(hid, file, info));  // no channel yet

    FakeChannel channel;
    sdk::RegisterHidCommandChannel(&channel);
    EXPECT_FALSE(sdk::Send(record, file, info));  // a volume record has no HID channel
    EXPECT_TRUE(sdk::Send(hid, file, info));
    EXPECT_EQ(info.Data()[0], 0xAB);
    EXPECT_EQ(channel.codes, (std::vector<uint16_t>{sdk::kVendorDepositAreaInfo}));
    sdk::RegisterHidCommandChannel(nullptr);
    EXPECT_FALSE(sdk::Send(hid, file, info));
    // None of these sends reached the key or the storage stack: each one either went through the
    // channel or failed before it.
    EXPECT_EQ(key->commandCount(), 0u);
    EXPECT_TRUE(requests().empty());
}

TEST_F(AccessModeTest, RawModeSendFailsWithoutAnOpenFile) {
    start(Family::WinXP);
    sdk::DeviceFile file(&record);  // not opened
    sdk::VendorCommand info(20, sdk::kVendorDepositAreaInfo, sdk::kDirectionIn);
    // The file was never opened, so Send fails before any command reaches the key.
    EXPECT_FALSE(sdk::Send(record, file, info));
    EXPECT_EQ(key->commandCount(), 0u);
}

}  // namespace
}  // namespace transporttest
