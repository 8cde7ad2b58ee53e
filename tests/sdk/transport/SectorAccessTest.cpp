// Sector access in both modes, and a round trip through each family's executor onto an image.
#include <filesystem>
#include <fstream>

#include "TransportFixture.h"
#include "common/CaseName.h"
#include "common/ScratchFolder.h"
#include "sdk/core/RawDiskAccess.h"
#include "sdk/transport/DeviceFile.h"
#include "sdk/transport/SectorAccessInstance.h"

namespace transporttest {
namespace {

class SectorAccessTest : public TransportTest {
protected:
    // Keeps the DeviceFile in the fixture, so its handle stays open for the whole test and can be
    // released before the machine stops.
    machine::Handle openKey() {
        file = std::make_unique<sdk::DeviceFile>(&record);
        return file->Open(sdk::kPathKindAny);
    }
    sdk::SectorAccess& sectors() { return sdk::GetSectorAccess(); }

    std::unique_ptr<sdk::DeviceFile> file;
};

TEST_F(SectorAccessTest, CapacityComesFromTheLastAddress) {
    start(Family::WinXP);  // READ CAPACITY reports 249,999
    const machine::Handle h = openKey();
    // The last address 249,999 plus one gives 250,000 sectors, which at 512 bytes each is 125,000
    // KiB.
    EXPECT_EQ(sectors().GetSectorCount(h), 250000u);
    EXPECT_EQ(sectors().GetCapacityKiB(h), 125000u);
    key->goAway();
    // Once the key is gone, both queries answer 0 rather than an error code.
    EXPECT_EQ(sectors().GetSectorCount(h), 0u);
    EXPECT_EQ(sectors().GetCapacityKiB(h), 0u);
}

TEST_F(SectorAccessTest, GeometryComesFromTheFlexibleDiskPage) {
    KeySettings settings;
    settings.geometry = {255, 32, 1023};
    start(Family::Win2000Sp2, std::make_shared<SimKey>(settings));
    const machine::Handle h = openKey();
    uint8_t spt = 0, heads = 0;
    uint16_t cylinders = 0;
    ASSERT_EQ(sectors().GetGeometry(h, spt, cylinders, heads), 0u);
    // The settings give heads, sectors per track and cylinders in that order, while GetGeometry
    // takes sectors, cylinders and heads.
    EXPECT_EQ(spt, 32);
    EXPECT_EQ(heads, 255);
    EXPECT_EQ(cylinders, 1023);
    const auto sent = key->commandLog();
    ASSERT_EQ(sent.size(), 1u);
    // MODE SENSE(10) for page 5, with an allocation length of 38 in byte 8.
    EXPECT_EQ(slice(sent[0].cdb, 0, 10), (Bytes{0x5A, 0, 0x05, 0, 0, 0, 0, 0, 38, 0}));

    key->failCommand(1);  // a failure leaves the outputs as they were
    spt = 1, heads = 2, cylinders = 3;
    EXPECT_EQ(sectors().GetGeometry(h, spt, cylinders, heads), 3u);
    EXPECT_EQ(spt, 1);
    EXPECT_EQ(cylinders, 3);
    EXPECT_EQ(heads, 2);
}

TEST_F(SectorAccessTest, WriteAndReadMoveWholeSectors) {
    start(Family::WinXP);
    const machine::Handle h = openKey();
    Bytes data(3 * 512);
    // Without the i / 512 term every sector would hold the same bytes, since 512 × 7 is a multiple
    // of 256; adding it shifts the pattern for each sector.
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7 + i / 512);
    ASSERT_EQ(sectors().Write(h, data.data(), 1000, 3), 0u);
    // WRITE(10) with LBA 1000, which is 0x03E8, in bytes 4 and 5, and a count of 3 in byte 8.
    EXPECT_EQ(slice(key->commandLog()[0].cdb, 0, 10), (Bytes{0x2A, 0, 0, 0, 0x03, 0xE8, 0, 0, 3, 0}));
    Bytes back(3 * 512);
    ASSERT_EQ(sectors().Read(h, back.data(), 1000, 3), 0u);
    EXPECT_EQ(back, data);

    key->setWriteProtected(true);
    EXPECT_EQ(sectors().Write(h, data.data(), 0, 1), 3u);
    // A null buffer and an invalid handle fail with 3, just as the write to a protected key does.
    EXPECT_EQ(sectors().Read(h, nullptr, 0, 1), 3u);
    EXPECT_EQ(sectors().Read(machine::kInvalidHandle, back.data(), 0, 1), 3u);
}

class NoExecutorTest : public SectorAccessTest, public ::testing::WithParamInterface<Family> {};

TEST_P(NoExecutorTest, EveryRequestFails) {
    start(GetParam());
    Bytes sector(512);
    // Even a handle opened by hand reaches nothing: these systems have no executor.
    const machine::Handle h = stack().createFile(
        "\\\\.\\E:", machine::kGenericRead | machine::kGenericWrite, 3, machine::kOpenExisting, 0);
    // The stack opened the volume, but this family has no executor, so nothing reaches the key.
    EXPECT_EQ(sectors().Read(h, sector.data(), 0, 1), 3u);
    EXPECT_EQ(sectors().GetSectorCount(h), 0u);
    EXPECT_EQ(key->commandCount(), 0u);
    stack().closeHandle(h);
}

INSTANTIATE_TEST_SUITE_P(SectorAccess, NoExecutorTest,
                         ::testing::Values(Family::NT4, Family::Win95), zdtest::CaseName());

TEST_F(SectorAccessTest, HidOnlyModeAnswers21AndSendsNothing) {
    MachineDescription d(Family::WinXP);
    d.storage.rawVolumeOpenAllowed = false;  // no rights and no device-open service
    start(d);
    ASSERT_FALSE(sdk::HasRawDiskAccess());
    // The handle exists even though it was opened with no access rights, and an invalid handle
    // answers 3 elsewhere, so the 21s here come from the access mode.
    const machine::Handle h = stack().createFile("\\\\.\\E:", 0, 3, machine::kOpenExisting, 0);
    Bytes sector(512, 1);
    uint8_t spt = 9, heads = 9;
    uint16_t cylinders = 9;
    EXPECT_EQ(sectors().Write(h, sector.data(), 0, 1), 21u);
    EXPECT_EQ(sectors().Read(h, sector.data(), 0, 1), 21u);
    EXPECT_EQ(sectors().GetGeometry(h, spt, cylinders, heads), 21u);
    // The geometry outputs keep their 9s after the 21 answer.
    EXPECT_EQ(spt, 9);
    EXPECT_EQ(sectors().GetCapacityKiB(h), 0u);
    EXPECT_EQ(sectors().GetSectorCount(h), 0u);
    EXPECT_EQ(key->commandCount(), 0u);
    EXPECT_TRUE(requests().empty());
    stack().closeHandle(h);
}

// Sectors written through each family's executor read back equal and sit at their offset in
// the key's image file.
class RoundTripTest : public SectorAccessTest, public ::testing::WithParamInterface<Family> {
protected:
    zdtest::ScratchFolder folder;
};

TEST_P(RoundTripTest, ThroughTheExecutorOntoTheImage) {
    const Family family = GetParam();
    const auto image = folder / "key.img";
    std::shared_ptr<SimKey> onImage = makeKey(KeySettings{}, /*factory=*/false, image);
    ASSERT_TRUE(onImage);
    start(family, std::move(onImage));
    // WinMe reaches the key through ASPI, which has to be initialised before the open.
    if (family == Family::WinMe) initAspi();
    const machine::Handle h = openKey();
    ASSERT_NE(h, machine::kInvalidHandle);

    Bytes data(64 * 512);
    // Because 251 does not divide 512, each sector starts the pattern 10 bytes further on than its
    // neighbour, and adding the family makes each run's data its own.
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<uint8_t>(i % 251 + static_cast<int>(family));
    const uint32_t lba = 123457;
    ASSERT_EQ(sectors().Write(h, data.data(), lba, 64), 0u);
    Bytes back(data.size());
    ASSERT_EQ(sectors().Read(h, back.data(), lba, 64), 0u);
    EXPECT_EQ(back, data);

    // The file, then the machine, then the key are released in that order, so the handle closes
    // before the machine stops and the image file is free to read.
    file.reset();
    stopPc();  // the key lets go of its image
    key.reset();
    std::ifstream in(image, std::ios::binary);
    // Sector 123,457 starts at byte 63,209,984 of the image.
    in.seekg(static_cast<std::streamoff>(lba) * 512);
    Bytes onDisk(data.size());
    in.read(reinterpret_cast<char*>(onDisk.data()), static_cast<std::streamsize>(onDisk.size()));
    EXPECT_EQ(onDisk, data);
    // The image holds the whole default key, 250,000 sectors of 512 bytes, which is 128,000,000
    // bytes, not just the part that was written.
    EXPECT_EQ(std::filesystem::file_size(image), 250000ull * 512);
}

INSTANTIATE_TEST_SUITE_P(SectorAccess, RoundTripTest,
                         ::testing::Values(Family::WinXP, Family::Win2000Sp1, Family::Win2000Sp3,
                                           Family::Win98, Family::Win98SE, Family::WinMe),
                         zdtest::CaseName());

}  // namespace
}  // namespace transporttest
