/*
 * Builds an ISO 9660 image in memory from name and content pairs, writes it to storage and reads
 * files back by name, with no regard to case or version. SimCdFiles then mounts a drive letter on
 * a SimKey that holds such an image and serves the files through handles read in sequence. The
 * handles stop opening once the unit goes away or the letter is unmounted.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "machine/sim/key/MemoryStorage.h"
#include "machine/sim/key/SimKey.h"
#include "machine/sim/plug/IsoImage.h"
#include "machine/sim/plug/SimCdFiles.h"

namespace machine::sim {
namespace {

std::vector<uint8_t> bytes(const std::string& text) { return {text.begin(), text.end()}; }

TEST(IsoImageTest, FilesOfTheRootReadBackByNameWithoutCaseOrVersion) {
    const std::string serial = "DK0123456789ABCDKolvanexTessarion       ";
    std::vector<uint8_t> big(5000);
    // 5000 bytes of this pattern span three 2048-byte sectors, so the file is read across sector
    // boundaries.
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<uint8_t>(i * 7);
    const auto image = buildIsoImage("Datakite", {{"serial", bytes(serial)}, {"big.bin", big}});
    ASSERT_EQ(image.size() % 2048, 0u);
    // Sector 16 (byte 32,768) holds the primary volume descriptor: "CD001" at offset 1 and the
    // volume identifier at 40, upper-cased from "Datakite".
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&image[16 * 2048 + 1]), 5), "CD001");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&image[16 * 2048 + 40]), 8), "DATAKITE");

    MemoryStorage storage;
    ASSERT_TRUE(writeIsoImage(storage, image));
    const uint32_t sectors = isoSectorCount(image);
    EXPECT_EQ(readIsoFile(storage, sectors, "SERIAL"), bytes(serial));
    EXPECT_EQ(readIsoFile(storage, sectors, "Big.Bin"), big);
    EXPECT_FALSE(readIsoFile(storage, sectors, "other"));
    // Forty sectors end before the descriptor area of the image, so lookup must fail rather than
    // read past the medium.
    EXPECT_FALSE(readIsoFile(storage, 40, "serial")) << "a medium too small for the descriptor";

    MemoryStorage blank;
    EXPECT_FALSE(readIsoFile(blank, 1000, "serial")) << "no ISO 9660 volume";
}

TEST(SimCdFilesTest, FilesAreReadInSequenceWhileTheirUnitIsThere) {
    const auto image = buildIsoImage("KEY", {{"serial", bytes("0123456789")}});
    KeySettings s;
    s.sectorCount = isoSectorCount(image);
    s.peripheralType = 5;
    auto unit = std::make_shared<SimKey>(s);
    ASSERT_TRUE(writeIsoImage(*unit->storage(), image));

    SimCdFiles files;
    // The letter is mounted lower-case and opened upper-case, and unmount('F') later removes it,
    // so letters compare without case.
    files.mount('f', unit);
    const Handle h = files.openFileForReading("F:\\serial");
    ASSERT_NE(h, kInvalidHandle);
    uint8_t buffer[8];
    uint32_t read = 0;
    // The 10-byte file read 8 bytes at a time gives 8, then 2 (the final "89"), then 0 at the end.
    ASSERT_TRUE(files.readFile(h, buffer, 8, &read));
    EXPECT_EQ(read, 8u);
    ASSERT_TRUE(files.readFile(h, buffer, 8, &read));
    EXPECT_EQ(read, 2u);
    EXPECT_EQ(std::memcmp(buffer, "89", 2), 0);
    ASSERT_TRUE(files.readFile(h, buffer, 8, &read));
    EXPECT_EQ(read, 0u) << "the end of the file";
    EXPECT_TRUE(files.closeFile(h));
    EXPECT_EQ(files.openHandleCount(), 0u);

    EXPECT_EQ(files.openFileForReading("F:\\missing"), kInvalidHandle);
    EXPECT_EQ(files.openFileForReading("G:\\serial"), kInvalidHandle);
    unit->goAway();
    EXPECT_EQ(files.openFileForReading("F:\\serial"), kInvalidHandle);
    unit->comeBack();
    files.unmount('F');
    EXPECT_EQ(files.openFileForReading("F:\\serial"), kInvalidHandle);
}

}  // namespace
}  // namespace machine::sim
