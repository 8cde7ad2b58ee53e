// Device requests parsed byte by byte: the NT pass-through's checks, the Windows 98 driver
// request, and which family takes which request.
#include <functional>

#include "StorageStackFixture.h"
#include "machine/Win98UsbStorage.h"

namespace storagetest {
namespace {

// Each test here gets an XP machine with one key at E: and a read-write volume handle to it,
// opened in SetUp and closed in TearDown.
class DeviceRequestsTest : public StorageStackTest {
protected:
    void SetUp() override {
        build(Family::WinXP);
        attach('E');
        // Sector 0 holds 0x11 bytes, so a READ(10) of LBA 0 has a known pattern to compare
        // against.
        key->storage()->write(0, Bytes(512, 0x11));
        handle = open("\\\\.\\E:");
    }
    void TearDown() override { stack().closeHandle(handle); }
    Handle handle = kInvalidHandle;
};

TEST_F(DeviceRequestsTest, ThePlainFormCarriesDataInsideTheBlock) {
    // In the plain form the buffer field, 80 here, is an offset into the block itself, so the 512
    // data bytes go right after the 80-byte header and sense area.
    Bytes block = passThroughBlock(read10(0, 1), 512, 1, 80);
    // The block grows to 592 bytes so the output range covers that data.
    block.resize(80 + 512);
    // Input size 44 hands over only the header, and output size 592 lets the data come back inside
    // the block.
    ASSERT_EQ(control(handle, kIoctlScsiPassThrough, block, 44, 80 + 512), 0u);
    EXPECT_EQ(block[2], 0);  // SCSI status
    EXPECT_EQ(Bytes(block.begin() + 80, block.end()), Bytes(512, 0x11));
}

TEST_F(DeviceRequestsTest, ACheckConditionComesBackWithSense) {
    Bytes data(512);
    const auto mapping = addressWindow().map(data.data(), data.size());
    // In the direct form the buffer field is an address from the address window, so the block
    // stays 80 bytes and the data lands in the mapped vector; LBA 260000 has to lie past the
    // default key's end for the out-of-range sense below.
    Bytes block = passThroughBlock(read10(260000, 1), 512, 1, mapping.address());
    ASSERT_EQ(control(handle, kIoctlScsiPassThroughDirect, block, 80, 80), 0u);
    EXPECT_EQ(block[2], 2);    // CHECK CONDITION
    // passThroughBlock asks for 24 sense bytes, and the length byte comes back as 18, the number
    // actually delivered.
    EXPECT_EQ(block[7], 18);   // the sense delivered
    // The sense sits at offset 48; its byte 2 holds the sense key (0x05 is ILLEGAL REQUEST) and
    // its byte 12 the additional sense code.
    EXPECT_EQ(block[48 + 2], 0x05);
    EXPECT_EQ(block[48 + 12], 0x21);  // LBA out of range
}

// Every malformed block is refused before anything reaches the key.
TEST_F(DeviceRequestsTest, MalformedBlocksAreRefusedAsInvalidParameters) {
    // A valid direct block maps this 512-byte buffer, and each case below spoils one thing about
    // it.
    Bytes data(512);
    const auto mapping = addressWindow().map(data.data(), data.size());
    struct Case {
        const char* what;
        bool direct;
        uint32_t inSize, outSize;
        std::function<void(Bytes&)> spoil;
        uint32_t error = kErrorInvalidParameter;
    };
    // at(offset, v) builds a spoiler that writes v little-endian at offset; for example, at(16, 0)
    // clears the time-out that passThroughBlock set to 10.
    const auto at = [](size_t offset, uint32_t v) {
        return [offset, v](Bytes& b) { put32(&b[offset], v); };
    };
    // The limits work out like this: 43 is one byte short of the 44-byte header; 0x10200 is 66048,
    // past 65536; sense at 48 for 24 bytes ends at 72, past an output of 60; 1024 exceeds the 512
    // bytes mapped; plain data at offset 80 for 512 bytes ends at 592, past an output of 80;
    // offsets 16 and 56 fall inside the header and the sense.
    const Case cases[] = {
        {"short input", true, 43, 80, [](Bytes&) {}},
        {"short output", true, 80, 43, [](Bytes&) {}},
        {"length 56", true, 80, 80, [](Bytes& b) { b[0] = 56; }},
        {"no CDB", true, 80, 80, [](Bytes& b) { b[6] = 0; }},
        {"CDB of 17", true, 80, 80, [](Bytes& b) { b[6] = 17; }},
        {"DataIn 3", true, 80, 80, [](Bytes& b) { b[8] = 3; }},
        {"no time-out", true, 80, 80, at(16, 0)},
        {"more than 64 KiB", true, 80, 80, at(12, 0x10200)},
        {"sense inside the header", true, 80, 80, at(24, 40)},
        {"sense past the output", true, 80, 60, [](Bytes&) {}},
        {"data address unmapped", true, 80, 80, at(20, 0x0DEAD000), kErrorNoAccess},
        {"data longer than mapped", true, 80, 80, at(12, 1024), kErrorNoAccess},
        {"plain data past the block", false, 44, 80, at(20, 80)},
        {"plain data inside the header", false, 44, 600, at(20, 16)},
        {"plain data over the sense", false, 44, 600, at(20, 56)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The block is rebuilt on each pass so only one spoil applies, and 600 bytes keep the
        // largest output size inside the vector.
        Bytes block = passThroughBlock(read10(0, 1), 512, 1, mapping.address());
        block.resize(600);
        c.spoil(block);
        const uint32_t code = c.direct ? kIoctlScsiPassThroughDirect : kIoctlScsiPassThrough;
        EXPECT_EQ(control(handle, code, block, c.inSize, c.outSize), c.error);
    }
    // No command reached the key, so every check ran before dispatch.
    EXPECT_EQ(key->commandCount(), 0u);
    const auto log = stack().requestLog().entries();
    // Refused calls are still logged, one entry per case, and the first records its
    // invalid-parameter failure.
    ASSERT_EQ(log.size(), std::size(cases));
    EXPECT_FALSE(log[0].succeeded);
    EXPECT_EQ(log[0].error, kErrorInvalidParameter);
}

TEST_F(DeviceRequestsTest, AVanishedKeyFailsTheCall) {
    key->goAway();
    // Length 0 moves no data, so goAway alone has to fail the call.
    Bytes block = passThroughBlock(read10(0, 1), 0, 1, 80);
    EXPECT_EQ(control(handle, kIoctlScsiPassThrough, block, 44, 80), kErrorDeviceNotConnected);
}

TEST_F(DeviceRequestsTest, UnknownCodesAndHandles) {
    Bytes block(32, 0);
    // Neither the Windows 98 driver code nor 0x2D1400 is taken on an XP handle, and 0x7777 was
    // never handed out as a handle, so it fails as invalid before its code matters.
    EXPECT_EQ(control(handle, kIoctlWin98UsbStorage, block, 32, 32), kErrorInvalidFunction);
    EXPECT_EQ(control(handle, 0x2D1400, block, 32, 32), kErrorInvalidFunction);
    EXPECT_EQ(control(0x7777, kFsctlLockVolume, block, 0, 0), kErrorInvalidHandle);
}

// Each test gets a Windows 98 SE machine with a key at E: and a handle opened on the driver's
// device path rather than on a volume.
class Win98RequestsTest : public StorageStackTest {
protected:
    void SetUp() override {
        build(Family::Win98SE);
        const AttachedKeyId id = attach('E');
        handle = open(stack().devicePathOf(id));
        ASSERT_NE(handle, kInvalidHandle);
    }
    // An execute block for cdb, with cdb, data and status mapped.
    Bytes executeBlock(uint32_t function, uint32_t lun = 0) {
        Bytes b(36, 0);
        put32(&b[0], function);
        put32(&b[4], cdbMapping.address());
        put32(&b[8], static_cast<uint32_t>(cdb.size()));
        put32(&b[12], dataMapping.address());
        put32(&b[16], static_cast<uint32_t>(data.size()));
        put32(&b[20], 1);
        put32(&b[24], statusMapping.address());
        put32(&b[32], lun);
        return b;
    }
    Handle handle = kInvalidHandle;
    // Members initialise in declaration order, so cdb, data and status exist before the mappings
    // below take their addresses.
    Bytes cdb = read10(0, 1);
    Bytes data = Bytes(512, 0);
    // All ones, so a test can tell a status the driver never wrote from a written 0.
    uint32_t status = 0xFFFFFFFF;
    AddressWindow::Mapping cdbMapping = addressWindow().map(cdb.data(), cdb.size());
    AddressWindow::Mapping dataMapping = addressWindow().map(data.data(), data.size());
    AddressWindow::Mapping statusMapping = addressWindow().map(&status, 4);
};

TEST_F(Win98RequestsTest, TheDriverRunsTheBlockAndSetsTheStatusWord) {
    key->storage()->write(0, Bytes(512, 0x98));
    Bytes block = executeBlock(0);
    ASSERT_EQ(control(handle, kIoctlWin98UsbStorage, block, 32, 32), 0u);
    EXPECT_EQ(status, 0u);
    EXPECT_EQ(data, Bytes(512, 0x98));
    // Byte 2 is the top byte of the LBA, which gives 0xFF000000; the same block is reused because
    // the mapping points at the live cdb vector.
    cdb[2] = 0xFF;  // past the end
    ASSERT_EQ(control(handle, kIoctlWin98UsbStorage, block, 32, 32), 0u);
    EXPECT_EQ(status, 2u);  // CHECK CONDITION
}

TEST_F(Win98RequestsTest, MalformedBlocksAreRefused) {
    Bytes block = executeBlock(0);
    // 31 bytes is under the 32 a block needs; function 2 with only 32 bytes lacks its unit field,
    // and with 36 bytes unit 1 is refused; function 5 is unknown.
    EXPECT_EQ(control(handle, kIoctlWin98UsbStorage, block, 31, 31), kErrorInvalidParameter);
    block = executeBlock(2, 0);
    EXPECT_EQ(control(handle, kIoctlWin98UsbStorage, block, 32, 32), kErrorInvalidParameter);
    block = executeBlock(2, 1);  // the key has one unit
    EXPECT_EQ(control(handle, kIoctlWin98UsbStorage, block, 36, 36), kErrorInvalidParameter);
    block = executeBlock(5);
    EXPECT_EQ(control(handle, kIoctlWin98UsbStorage, block, 32, 32), kErrorInvalidParameter);
    block = executeBlock(0);
    // An unmapped CDB address fails as no access, a CDB length of 0 as an invalid parameter, and a
    // data length of 513, one past the mapping, as no access.
    put32(&block[4], 0x0BAD0000);
    EXPECT_EQ(control(handle, kIoctlWin98UsbStorage, block, 32, 32), kErrorNoAccess);
    block = executeBlock(0);
    put32(&block[8], 0);
    EXPECT_EQ(control(handle, kIoctlWin98UsbStorage, block, 32, 32), kErrorInvalidParameter);
    block = executeBlock(0);
    put32(&block[16], 513);
    EXPECT_EQ(control(handle, kIoctlWin98UsbStorage, block, 32, 32), kErrorNoAccess);
    // None of these calls reached the key or touched the status word.
    EXPECT_EQ(key->commandCount(), 0u);
    EXPECT_EQ(status, 0xFFFFFFFFu);
}

TEST_F(Win98RequestsTest, OnlyTheDriverHandleTakesTheDriverRequest) {
    const Handle volume = open("\\\\.\\E:");
    ASSERT_NE(volume, kInvalidHandle);  // the 9x family opens volumes without rights
    Bytes block = executeBlock(0);
    // The volume handle refuses the driver request, the driver handle refuses a lock, and the
    // volume refuses a pass-through.
    EXPECT_EQ(control(volume, kIoctlWin98UsbStorage, block, 32, 32), kErrorInvalidFunction);
    EXPECT_EQ(control(handle, kFsctlLockVolume, block, 0, 0), kErrorInvalidFunction);
    Bytes spt = passThroughBlock(read10(0, 1), 0, 1, 80);
    EXPECT_EQ(control(volume, kIoctlScsiPassThrough, spt, 44, 80), kErrorInvalidFunction);
    stack().closeHandle(volume);
}

// With executesOnLun false the driver refuses the execute-on-unit function but still runs the
// plain one.
TEST(Win98Driver, AnOldDriverRefusesAGivenUnit) {
    MachineDescription d(Family::Win98);
    d.storage.win98Driver.executesOnLun = false;
    SimMachine pc(d);
    auto key = std::make_shared<SimKey>();
    const AttachedKeyId id = pc.storageStack().attachKey(KeyAttachment::removable('E', key));
    const Handle h = pc.storageStack().createFile(pc.storageStack().devicePathOf(id), kReadWrite,
                                                  kShareAll, kOpenExisting, 0);
    // Opcode 0x00 is TEST UNIT READY, which moves no data, so the data fields stay zero.
    Bytes cdb = {0x00, 0, 0, 0, 0, 0};
    // It starts at 7, so reading 0 afterwards shows the driver wrote it.
    uint32_t status = 7;
    const auto c = addressWindow().map(cdb.data(), cdb.size());
    const auto s = addressWindow().map(&status, 4);
    Bytes block(36, 0);
    put32(&block[0], usb98::kFunctionExecuteOnLun);
    put32(&block[4], c.address());
    put32(&block[8], 6);
    put32(&block[24], s.address());
    // The 36-byte call carries the unit field, while the plain function fits in 32.
    EXPECT_FALSE(pc.storageStack().deviceIoControl(h, kIoctlWin98UsbStorage, block.data(), 36,
                                                   block.data(), 36, nullptr));
    EXPECT_EQ(getLastError(), kErrorInvalidParameter);
    put32(&block[0], usb98::kFunctionExecute);
    EXPECT_TRUE(pc.storageStack().deviceIoControl(h, kIoctlWin98UsbStorage, block.data(), 32,
                                                  block.data(), 32, nullptr));
    EXPECT_EQ(status, 0u);
}

}  // namespace
}  // namespace storagetest
