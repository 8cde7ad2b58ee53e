// The master boot record loader (SDKBIN 1) in a PC: what it hands over to a partition's boot
// sector, and what it says when it cannot.
#include <gtest/gtest.h>

#include <functional>

#include "BootTestSupport.h"

namespace zdtest {
namespace {

// 4096 sectors make a 2 MiB disk; the partition at sector 63 spans 4033 sectors.
const KeyLayout kDisk = {.totalSectors = 4096, .startSector = 63, .heads = 6, .fatBits = 12,
                         .sectorsPerCluster = 4, .partitionType = 0x01};

void setEntry(std::vector<uint8_t>& mbr, int index, uint8_t indicator, uint32_t lba) {
    // Entry n starts at 0x1BE + 16n: entry 1 at 0x1CE, entry 2 at 0x1DE.
    uint8_t* e = mbr.data() + 0x1BE + index * 16;
    const uint8_t chs[] = {1, 1, 0, 0x01, 5, 63, 9};  // head, sector, cylinder, type, end
    e[0] = indicator;
    std::copy(std::begin(chs), std::end(chs), e + 1);
    const uint32_t count = kDisk.totalSectors - kDisk.startSector;
    // The LBA and the sector count are stored low byte first. Every entry gets the same CHS bytes
    // and the same count of 4033.
    for (int i = 0; i < 4; ++i) {
        e[8 + i] = static_cast<uint8_t>(lba >> (8 * i));
        e[12 + i] = static_cast<uint8_t>(count >> (8 * i));
    }
}

struct MbrCase {
    const char* name;
    std::function<void(std::vector<uint8_t>&)> table;  // fills the partition table
    bool signature;                                     // 55 AA on the probe
    bool withoutExtensions;                             // the loader finds none: CHS
    const char* expected;
};

void PrintTo(const MbrCase& c, std::ostream* os) { *os << c.name; }

class MasterBootRecord : public ::testing::TestWithParam<MbrCase> {};

TEST_P(MasterBootRecord, Boots) {
    ZD_SKIP_WITHOUT_QEMU();
    const MbrCase& c = GetParam();
    ScratchFolder folder;
    KeyImage image(folder.path() / "disk.img", kDisk);
    ASSERT_TRUE(image.create());
    ASSERT_TRUE(image.installBootRecord(fixtureBytes("probe")));
    if (!c.signature) {
        // Zeroes bytes 510 and 511 of the partition's boot sector, where the 55 AA signature lies.
        ASSERT_TRUE(image.patch(image.partitionOffset() + 510, std::vector<uint8_t>{0, 0}));
    }
    std::vector<uint8_t> mbr = resourceBytes("SDKBIN", 1);
    ASSERT_EQ(mbr.size(), 512u);
    if (c.withoutExtensions) mbr = withoutExtensions(mbr);
    // Clears the whole partition table but keeps the signature at 0x1FE. The entries a case sets
    // are then the only ones; the others keep indicator 00h.
    std::fill(mbr.begin() + 0x1B8, mbr.begin() + 0x1FE, uint8_t{0});
    c.table(mbr);
    ASSERT_TRUE(image.patch(0, mbr));
    // The probe keeps the BPB that mkfs.fat wrote, so the file system must still check out.
    EXPECT_TRUE(image.checkFileSystem());

    // The machine stays up until the test ends; bootUntil has already checked the expected text.
    auto pc = bootUntil(image, BootDevice::UsbStorage, c.expected);
}

const auto kActiveSecond = [](std::vector<uint8_t>& mbr) {
    setEntry(mbr, 0, 0x00, 2000);
    setEntry(mbr, 1, 0x80, kDisk.startSector);
};
// 0000003F is 63 in hex, the start sector given to the active second entry.
constexpr const char* kHandedOver = "PROBE LBA 0000003F INDICATOR 80 BP=SI DL 80";

const MbrCase kCases[] = {
    {"HandsOverTheActiveEntryAndDrive", kActiveSecond, true, false, kHandedOver},
    {"ReadsByChsWithoutExtensions", kActiveSecond, true, true, kHandedOver},
    {"NoActiveEntry", [](auto& mbr) { setEntry(mbr, 0, 0x00, kDisk.startSector); }, true, false,
     "Missing operating system"},
    {"TwoActiveEntries",
     [](auto& mbr) {
         setEntry(mbr, 0, 0x80, kDisk.startSector);
         setEntry(mbr, 1, 0x80, 2000);
     },
     true, false, "Invalid partition table"},
    {"BadBootIndicator",
     [](auto& mbr) {
         setEntry(mbr, 0, 0x80, kDisk.startSector);
         // 40h is neither 00h nor 80h.
         setEntry(mbr, 2, 0x40, 2000);
     },
     true, false, "Invalid partition table"},
    {"BootSectorWithoutSignature", [](auto& mbr) { setEntry(mbr, 0, 0x80, kDisk.startSector); },
     false, false, "Missing operating system"},
    {"BootSectorBeyondTheDisk", [](auto& mbr) { setEntry(mbr, 0, 0x80, 0x7FFFFFF0); }, true,
     false, "Error loading operating system"},
    {"BootSectorBeyondChsReach", [](auto& mbr) { setEntry(mbr, 0, 0x80, 0x7FFFFFF0); }, true,
     true, "Error loading operating system"},
};

INSTANTIATE_TEST_SUITE_P(Loader, MasterBootRecord, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zdtest
