// DeviceFile: the path of each family and kind, the privileged open, closing.
#include "TransportFixture.h"
#include "common/CaseName.h"
#include "sdk/core/PlatformInfo.h"
#include "sdk/transport/AspiHandle.h"
#include "sdk/transport/DeviceFile.h"
#include "sdk/transport/SectorAccessInstance.h"

namespace transporttest {
namespace {

class DeviceFileTest : public TransportTest {
protected:
    // A second volume of the key at F:, of the CD-ROM type.
    void startWithCdRom(MachineDescription description) {
        installPc(std::move(description));
        key = std::make_shared<SimKey>();
        // Inserts a CD-ROM volume at D: ahead of the removable E: on the same attachment, so the
        // key's first drive is the CD-ROM one.
        KeyAttachment a = KeyAttachment::removable('E', key);
        a.volumes.insert(a.volumes.begin(), {'D', machine::sim::VolumeKind::CdRom,
                                             std::make_shared<SimKey>()});
        keyId = stack().attachKey(a);
        // A zero id means the key did not attach, and the assertion ends setup before the SDK
        // starts.
        ASSERT_NE(keyId, 0u);
        startSdk();
        fillRecord(record, keyId);
    }
};

struct PathCase {
    friend void PrintTo(const PathCase& c, std::ostream* out) { zdtest::printCase(c, out); }
    Family family;
    const char* path;  // null: no file can be opened
};

class FamilyPathTest : public DeviceFileTest, public ::testing::WithParamInterface<PathCase> {};

TEST_P(FamilyPathTest, EachFamilyHasItsPath) {
    const PathCase& c = GetParam();
    start(c.family);
    sdk::DeviceFile file(&record);
    const machine::Handle handle = file.Open(sdk::kPathKindAny);
    // A null path means the family has no way to open the key: Open gives the invalid handle and
    // Path stays empty.
    if (c.path == nullptr) {
        EXPECT_EQ(handle, machine::kInvalidHandle);
        EXPECT_EQ(file.Path(), "");
    } else {
        EXPECT_NE(handle, machine::kInvalidHandle);
        EXPECT_EQ(file.Path(), c.path);
        EXPECT_EQ(file.Open(sdk::kPathKindAny), handle);  // open already: the same handle
    }
}

// NT4 and Win95 open nothing, and the 98 family opens the key through a named device instead of
// its drive letter.
INSTANTIATE_TEST_SUITE_P(DeviceFile, FamilyPathTest,
                         ::testing::Values(PathCase{Family::WinXP, "\\\\.\\E:"},
                                           PathCase{Family::Win2000Sp2, "\\\\.\\E:"},
                                           PathCase{Family::Win2000Sp4, "\\\\.\\E:"},
                                           PathCase{Family::Win98, "\\\\.\\UFDSTOR0"},
                                           PathCase{Family::Win98SE, "\\\\.\\UFDSTOR0"},
                                           PathCase{Family::NT4, nullptr},
                                           PathCase{Family::Win95, nullptr}),
                         zdtest::CaseName());

TEST_F(DeviceFileTest, OnWindowsMeTheHandleIsTheAspiAddress) {
    start(Family::WinMe);
    sdk::DeviceFile file(&record);
    const machine::Handle handle = file.Open(sdk::kPathKindAny);
    // On WinMe no file is opened: the returned handle packs an ASPI adapter and target, which
    // UnpackAspiHandle takes apart again.
    const auto address = sdk::UnpackAspiHandle(handle);
    ASSERT_TRUE(address);
    EXPECT_EQ(address->adapter, 0);
    EXPECT_EQ(address->target, 0);
    EXPECT_EQ(stack().openHandleCount(), 0u);  // no file was opened
    file.Close();
    EXPECT_FALSE(file.IsOpen());

    sdk::DeviceRecord noAddress = record;
    // With an empty path there is no ASPI address to pack, so Open fails.
    noAddress.SetPath(0, "");
    sdk::DeviceFile none(&noAddress);
    EXPECT_EQ(none.Open(sdk::kPathKindAny), machine::kInvalidHandle);
}

TEST_F(DeviceFileTest, KindsPickTheirDriveTypeAndKindAnyItsIndex) {
    startWithCdRom(Family::WinXP);
    const auto pathOf = [&](uint32_t kind, int index) {
        return sdk::DeviceFile::BuildPath(record, kind, index, sdk::kPlatformTypeWinXP);
    };
    // Drive indexes count A: as 0, so 3 is D:, 4 is E: and 5 is F:.
    EXPECT_EQ(pathOf(sdk::kPathKindRemovable, -1), "\\\\.\\E:");
    EXPECT_EQ(pathOf(sdk::kPathKindRemovable, 3), "\\\\.\\E:");  // the index does not matter
    EXPECT_EQ(pathOf(sdk::kPathKindCdRom, 4), "\\\\.\\D:");
    EXPECT_EQ(pathOf(sdk::kPathKindAny, -1), "\\\\.\\D:");       // the first drive
    // For kind Any the index picks the drive letter directly, and it must be one of the key's
    // drives.
    EXPECT_EQ(pathOf(sdk::kPathKindAny, 4), "\\\\.\\E:");
    EXPECT_EQ(pathOf(sdk::kPathKindAny, 5), "");                 // F: is not the key's
    EXPECT_EQ(pathOf(sdk::kPathKindAny, 26), "");
    EXPECT_EQ(pathOf(4, -1), "");                                // no such kind
    // A record that only knows drive 4 has no CD-ROM volume, so the CD-ROM kind finds no path.
    sdk::DeviceRecord removableOnly;
    removableOnly.SetDrive(4);
    EXPECT_EQ(sdk::DeviceFile::BuildPath(removableOnly, sdk::kPathKindCdRom, -1,
                                         sdk::kPlatformTypeWinXP), "");
}

TEST_F(DeviceFileTest, OnWindows98TheKindPicksTheDriveWhoseNameIsLookedUp) {
    startWithCdRom(Family::Win98SE);
    sdk::DeviceFile file(&record);
    // The removable kind picks E:, and the name looked up for that drive gives the named-device
    // path.
    EXPECT_NE(file.Open(sdk::kPathKindRemovable), machine::kInvalidHandle);
    EXPECT_EQ(file.Path(), "\\\\.\\UFDSTOR0");
    sdk::DeviceRecord elsewhere = record;
    elsewhere.SetDriveMask(1u << 7);  // H: is no key's
    sdk::DeviceFile none(&elsewhere);
    EXPECT_EQ(none.Open(sdk::kPathKindAny), machine::kInvalidHandle);
}

TEST_F(DeviceFileTest, APathFollowsTheDrivesTheKeyHasNow) {
    start(Family::WinXP);
    stack().detachKey(keyId);
    // The key reappears at G:, while the record's drive mask still holds the E: bit.
    keyId = stack().attachKey(KeyAttachment::removable('G', key));
    sdk::DeviceFile stale(&record);  // the record still says E:
    EXPECT_EQ(stale.Open(sdk::kPathKindAny), machine::kInvalidHandle);
    // Bit 6 of the drive mask is G:, counting A: as bit 0.
    record.SetDriveMask(1u << 6);
    sdk::DeviceFile fresh(&record);
    EXPECT_NE(fresh.Open(sdk::kPathKindAny), machine::kInvalidHandle);
    EXPECT_EQ(fresh.Path(), "\\\\.\\G:");
}

TEST_F(DeviceFileTest, WithoutRightsTheDeviceOpenServiceOpensTheVolume) {
    MachineDescription d(Family::WinXP);
    d.storage.rawVolumeOpenAllowed = false;
    d.storage.deviceOpenService = true;
    start(d);
    sdk::DeviceFile file(&record);
    ASSERT_NE(file.Open(sdk::kPathKindAny), machine::kInvalidHandle);
    Bytes sector(512);
    // A zero from Read shows that the handle opened by the service works for sector access, not
    // only that it opened.
    EXPECT_EQ(sdk::GetSectorAccess().Read(file.Handle(), sector.data(), 0, 1), 0u);
    // Opening through the service initialised COM once on this thread.
    EXPECT_EQ(pc->comInitializations(), 1);
}

TEST_F(DeviceFileTest, WithoutRightsOrServiceNothingOpens) {
    MachineDescription d(Family::WinXP);
    d.storage.rawVolumeOpenAllowed = false;
    start(d);
    sdk::DeviceFile file(&record);
    EXPECT_EQ(file.Open(sdk::kPathKindAny), machine::kInvalidHandle);
    // The failed open leaves no handle behind.
    EXPECT_EQ(stack().openHandleCount(), 0u);
}

TEST_F(DeviceFileTest, CloseAndDestructionCloseTheHandle) {
    start(Family::WinXP);
    {
        sdk::DeviceFile file(&record);
        file.Open(sdk::kPathKindAny);
        EXPECT_EQ(stack().openHandleCount(), 1u);
        file.Close();
        EXPECT_EQ(stack().openHandleCount(), 0u);
        EXPECT_EQ(file.Handle(), machine::kInvalidHandle);
        // Reopening with a different kind records that kind, and leaving the scope then closes
        // this second handle.
        file.Open(sdk::kPathKindRemovable);
        EXPECT_EQ(file.PathKind(), sdk::kPathKindRemovable);
    }
    EXPECT_EQ(stack().openHandleCount(), 0u);
    machine::Handle kept = machine::kInvalidHandle;
    {
        // Passing false asks the file to leave its handle open when it is destroyed, so the test
        // closes it by hand.
        sdk::DeviceFile file(&record, false);
        kept = file.Open(sdk::kPathKindAny);
    }
    EXPECT_EQ(stack().openHandleCount(), 1u);  // asked not to close on destruction
    stack().closeHandle(kept);
}

}  // namespace
}  // namespace transporttest
