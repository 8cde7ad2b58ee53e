// The Windows 98 executor: its request blocks, the driver version rule and its registry walk,
// and the driver query.
#include <atomic>

#include "TransportFixture.h"
#include "machine/MemoryRegistry.h"
#include "machine/RegistryAccess.h"
#include "sdk/transport/CSCSIExecWin98.h"
#include "sdk/transport/DeviceFile.h"
#include "sdk/transport/KeyIdentity.h"
#include "sdk/transport/RunRequest.h"
#include "sdk/transport/SectorAccessInstance.h"
#include "sdk/transport/Win98Driver.h"

namespace transporttest {
namespace {

// A PC that counts how often the version records of its files are read.
class CountingMachine : public SimMachine {
public:
    using SimMachine::SimMachine;
    // Counts every call and still forwards it, so tests can tell whether the executor read the
    // driver's version record.
    machine::FileVersions& fileVersions() override {
        ++versionReads;
        return SimMachine::fileVersions();
    }
    std::atomic<int> versionReads{0};
};

class Win98ExecutorTest : public TransportTest {
protected:
    // A 98 SE PC with a two-unit key (E: and F:) whose driver has the given version.
    void startWithDriver(std::array<uint16_t, 4> version) {
        // Builds the CountingMachine itself instead of calling installPc, so the counting override
        // is the PC the SDK sees; setCurrent must come before attaching the key and starting the
        // SDK.
        MachineDescription d(Family::Win98SE);
        d.storage.win98Driver.fileVersion = version;
        counting = std::make_shared<CountingMachine>(d);
        pc = counting;
        machine::setCurrent(pc);
        key = std::make_shared<SimKey>();
        second = std::make_shared<SimKey>();
        KeyAttachment a = KeyAttachment::removable('E', key);
        // F: is a second volume of the same attachment, served by its own SimKey, so commands that
        // reach unit 1 show up in second->commandCount().
        a.volumes.push_back({'F', machine::sim::VolumeKind::RemovableDisk, second});
        keyId = stack().attachKey(a);
        ASSERT_NE(keyId, 0u);
        startSdk();
        fillRecord(record, keyId);
    }

    sdk::CSCSIExecWin98& executor() {
        // dynamic_cast to a reference throws std::bad_cast if the chosen executor is not the
        // Windows 98 one, which fails the test.
        return dynamic_cast<sdk::CSCSIExecWin98&>(*sdk::ScsiExecutorChoice::Instance().Executor());
    }

    std::shared_ptr<CountingMachine> counting;
    std::shared_ptr<SimKey> second;
};

TEST_F(Win98ExecutorTest, AnyUnitTakesThe32ByteBlockAndNeverReadsTheDriverVersion) {
    startWithDriver({6, 0, 1873, 1});
    sdk::DeviceFile file(&record);
    ASSERT_NE(file.Open(sdk::kPathKindAny), machine::kInvalidHandle);
    EXPECT_EQ(file.Path(), "\\\\.\\UFDSTOR0");
    Bytes sector(512);
    // Reading one sector at 7 becomes a READ(10) CDB, opcode 0x28, with the block address ending
    // in byte 5 (7) and the count in byte 8 (1).
    ASSERT_EQ(sdk::GetSectorAccess().Read(file.Handle(), sector.data(), 7, 1), 0u);

    const auto sent = withCode(requests(), machine::kIoctlWin98UsbStorage);
    ASSERT_EQ(sent.size(), 1u);
    const Bytes& b = sent[0].input;
    // The 32-byte block is eight little-endian 32-bit fields, read with le32 at offsets 0 through
    // 28.
    EXPECT_EQ(sent[0].inSize, 32u);
    EXPECT_EQ(sent[0].outSize, 32u);
    EXPECT_EQ(le32(b, 0), 0u);     // function: execute
    EXPECT_NE(le32(b, 4), 0u);     // CDB address
    EXPECT_EQ(le32(b, 8), 10u);    // CDB length
    EXPECT_NE(le32(b, 12), 0u);    // data address
    EXPECT_EQ(le32(b, 16), 512u);  // data length
    EXPECT_EQ(le32(b, 20), 1u);    // data in
    EXPECT_NE(le32(b, 24), 0u);    // status word address
    EXPECT_EQ(le32(b, 28), 0u);
    EXPECT_EQ(sent[0].cdb, (Bytes{0x28, 0, 0, 0, 0, 7, 0, 0, 1, 0}));
    // No unit was named, so the driver version rule was never consulted.
    EXPECT_EQ(counting->versionReads, 0);
    EXPECT_EQ(second->commandCount(), 0u);  // LUN 0 took it
}

TEST_F(Win98ExecutorTest, AGivenUnitTakesThe36ByteBlockWithANewEnoughDriver) {
    startWithDriver({6, 0, 1873, 1});
    sdk::DeviceFile file(&record);
    file.Open(sdk::kPathKindAny);
    // An INQUIRY (0x12) with a 6-byte CDB; the last argument names unit 1, which the 36-byte block
    // carries at offset 32 and which reaches the F: SimKey.
    sdk::ScsiRequest inquiry(96, 6, 0x12, sdk::kDirectionIn, 1);
    inquiry.Cdb()[4] = 96;
    ASSERT_TRUE(sdk::RunRequest(file.Handle(), inquiry));
    const auto sent = withCode(requests(), machine::kIoctlWin98UsbStorage);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].inSize, 36u);
    // A named unit changes the function field at offset 0 from 0 to 2.
    EXPECT_EQ(le32(sent[0].input, 0), 2u);
    EXPECT_EQ(le32(sent[0].input, 32), 1u);
    EXPECT_EQ(second->commandCount(), 1u);
    EXPECT_EQ(key->commandCount(), 0u);
    // The first request to a named unit reads the version record exactly once.
    EXPECT_EQ(counting->versionReads, 1);
    sdk::RunRequest(file.Handle(), inquiry);
    EXPECT_EQ(counting->versionReads, 1);  // the verdict is kept
}

TEST_F(Win98ExecutorTest, AnOlderDriverRefusesAGivenUnitWithoutCallingIt) {
    // 6.0.1873.0 is one step below the accepted 6.0.1873.1, so the request is refused before any
    // control code is sent.
    startWithDriver({6, 0, 1873, 0});
    sdk::DeviceFile file(&record);
    file.Open(sdk::kPathKindAny);
    sdk::ScsiRequest inquiry(96, 6, 0x12, sdk::kDirectionIn, 1);
    EXPECT_FALSE(sdk::RunRequest(file.Handle(), inquiry));
    EXPECT_TRUE(withCode(requests(), machine::kIoctlWin98UsbStorage).empty());
    EXPECT_TRUE(logged("CSCSIExecWin98::Exec:SCSI command to specific lun not supported with "
                       "installed driver"));
}

TEST_F(Win98ExecutorTest, TheDriverQueryTellsWhetherTheUnitIsReady) {
    startWithDriver({6, 0, 1873, 1});
    sdk::DeviceFile file(&record);
    file.Open(sdk::kPathKindAny);
    EXPECT_TRUE(executor().DriverQuery(file.Handle()));
    key->makeNotReady(60000);
    EXPECT_FALSE(executor().DriverQuery(file.Handle()));
    const auto sent = withCode(requests(), machine::kIoctlWin98UsbStorage);
    ASSERT_EQ(sent.size(), 2u);
    Bytes expected(32, 0);
    expected[0] = 1;
    // The query block is function 1 with 6 in the field at offset 16, where an execute block keeps
    // its data length; every other byte is zero.
    expected[16] = 6;
    EXPECT_EQ(sent[0].input, expected);
    EXPECT_EQ(sent[0].outSize, 32u);
}

// The cases show four dot-separated numbers compared in order against 6.0.1873.1, so 6.0.1872.9 is
// refused even though 9 > 1; a leading space, a '+' sign and text after the fourth number are
// accepted, while three parts, commas, a prefix letter or a negative part are refused.
TEST(Win98DriverRule, AcceptsVersionsFrom6_0_1873_1) {
    const std::pair<const char*, bool> cases[] = {
        {"6.0.1873.1", true},  {"6.0.1873.0", false}, {"6.0.1874.0", true},
        {"6.0.1872.9", false}, {"6.1.0.0", true},     {"7.0.0.0", true},
        {"5.99.9999.99", false}, {"6.0.1873", false}, {"", false},
        {" 6.0.1873.2", true},  {"6.0.1873.+1", true}, {"6.0.-1.5", false},
        {"6.0.1873.1 beta", true}, {"6,0,1873,1", false}, {"v6.0.1873.1", false},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(sdk::DriverVersionSupportsLun(text), expected) << '"' << text << '"';
}

// Vendor and product parse as hex in either digit case ("3a1d" gives 0x3A1D), an 0x prefix and a
// trailing &REV part are allowed, but the "USB\" prefix must be upper case and both parts must be
// present and non-empty.
TEST(Win98DriverRule, MatchingIdsParseAsHexNumbers) {
    uint32_t vid = 0;
    uint32_t pid = 0;
    EXPECT_TRUE(sdk::ParseUsbMatchingId("USB\\VID_3a1d&PID_0001", vid, pid));
    EXPECT_EQ(vid, 0x3A1Du);
    EXPECT_EQ(pid, 1u);
    EXPECT_TRUE(sdk::ParseUsbMatchingId("USB\\VID_0x3A1D&PID_FFFF&REV_0100", vid, pid));
    EXPECT_EQ(vid, 0x3A1Du);
    EXPECT_FALSE(sdk::ParseUsbMatchingId("USB\\VID_3A1D", vid, pid));
    EXPECT_FALSE(sdk::ParseUsbMatchingId("usb\\VID_3A1D&PID_0001", vid, pid));
    EXPECT_FALSE(sdk::ParseUsbMatchingId("USB\\VID_&PID_0001", vid, pid));
}

// The driver class entries: only a complete entry of the key maker's vendor names the driver.
TEST(Win98DriverRule, TheRegistryWalkTakesTheFirstCompleteEntryOfTheVendor) {
    machine::MemoryRegistry r;
    const std::string base = "System\\CurrentControlSet\\Services\\Class\\USB\\";
    // Writes MatchingDeviceId, NTMPDriver and seven more values; an incomplete entry leaves out
    // InfSection.
    const auto entry = [&](const std::string& sub, const std::string& id, const std::string& file,
                           bool complete) {
        const char* names[] = {"DevLoader", "DriverDate", "DriverDesc", "EnumName",
                               "InfPath",   "InfSection", "ProviderName"};
        machine::writeRegistryValue(r, machine::kHKeyLocalMachine, base + sub, "MatchingDeviceId",
                                    machine::RegistryValue::text(id));
        machine::writeRegistryValue(r, machine::kHKeyLocalMachine, base + sub, "NTMPDriver",
                                    machine::RegistryValue::text(file));
        for (const char* name : names) {
            if (!complete && std::string(name) == "InfSection") continue;
            machine::writeRegistryValue(r, machine::kHKeyLocalMachine, base + sub, name,
                                        machine::RegistryValue::text("x"));
        }
    };
    // An empty registry yields no driver file.
    EXPECT_EQ(sdk::FindWin98DriverFile(r, sdk::kKeyMakerUsbVendorId), std::nullopt);
    entry("0000", "USB\\VID_3A1D&PID_0001", "INCOMPLETE.SYS", false);
    entry("0001", "USB\\VID_1234&PID_0001", "OTHER.SYS", true);
    entry("0002", "USB\\VID_3A1D&PID_0002", "KEY.SYS", true);
    entry("0003", "USB\\VID_3A1D&PID_0001", "LATER.SYS", true);
    // 0000 is incomplete and 0001 has another vendor, so 0002 wins: only the vendor is compared,
    // not the product, and the walk stops there before 0003.
    EXPECT_EQ(sdk::FindWin98DriverFile(r, sdk::kKeyMakerUsbVendorId), "KEY.SYS");
    // A value longer than 255 bytes is as good as missing.
    machine::writeRegistryValue(r, machine::kHKeyLocalMachine, base + "0002", "DriverDesc",
                                machine::RegistryValue::text(std::string(300, 'd')));
    // The overlong DriverDesc makes 0002 count as incomplete, so the walk goes on to 0003.
    EXPECT_EQ(sdk::FindWin98DriverFile(r, sdk::kKeyMakerUsbVendorId), "LATER.SYS");
}

TEST(Win98DriverRule, TheSimulatedKeyAndTheSdkAgreeOnTheVendor) {
    // The walk tests run on the simulation, so they rely on both sides using the same vendor id.
    EXPECT_EQ(sdk::kKeyMakerUsbVendorId, machine::sim::kSimKeyUsbVendorId);
}

// A driver that is not installed, or one with no version record, gives false; the default Win98
// description passes, so its default driver meets the version rule.
TEST(Win98DriverRule, AMissingDriverOrVersionRecordMeansNoLunSupport) {
    MachineDescription none(Family::Win98);
    none.storage.win98Driver.installed = false;
    EXPECT_FALSE(sdk::InstalledDriverSupportsLun(*std::make_shared<SimMachine>(none)));
    MachineDescription bare(Family::Win98);
    bare.storage.win98Driver.fileVersion = std::nullopt;
    EXPECT_FALSE(sdk::InstalledDriverSupportsLun(*std::make_shared<SimMachine>(bare)));
    EXPECT_TRUE(sdk::InstalledDriverSupportsLun(*std::make_shared<SimMachine>(Family::Win98)));
}

}  // namespace
}  // namespace transporttest
