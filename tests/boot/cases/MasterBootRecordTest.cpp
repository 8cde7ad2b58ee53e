// The master boot record loader (SDKBIN 1) in a PC: what it hands over to a partition's boot
// sector, and what it says when it cannot.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "BootTestSupport.h"

namespace zdtest {
namespace {

constexpr uint32_t kDiskSectors = 4096;  // 2 MiB
constexpr uint32_t kPartitionStart = 63;

void setEntry(std::vector<uint8_t>& mbr, int index, uint8_t indicator, uint32_t lba) {
    uint8_t* e = mbr.data() + 0x1BE + index * 16;
    e[0] = indicator;
    e[1] = 1;     // start head
    e[2] = 1;     // start sector
    e[3] = 0;     // start cylinder
    e[4] = 0x06;  // type
    e[5] = 5;     // end head
    e[6] = 63;    // end sector
    e[7] = 9;     // end cylinder
    for (int i = 0; i < 4; ++i) e[8 + i] = static_cast<uint8_t>(lba >> (8 * i));
    const uint32_t count = kDiskSectors - kPartitionStart;
    for (int i = 0; i < 4; ++i) e[12 + i] = static_cast<uint8_t>(count >> (8 * i));
}

struct MbrCase {
    const char* name;
    std::function<void(std::vector<uint8_t>&)> table;  // fills the partition table
    bool bootSector;                                     // the probe at the partition's start
    const char* expected;
};

void PrintTo(const MbrCase& c, std::ostream* os) { *os << c.name; }

class MasterBootRecord : public ::testing::TestWithParam<MbrCase> {};

TEST_P(MasterBootRecord, Boots) {
    ZD_SKIP_WITHOUT_QEMU();
    const MbrCase& c = GetParam();
    TempFolder folder;
    KeyImage image(folder.path() / "disk.img", {.totalSectors = kDiskSectors});
    {
        std::ofstream create(image.file(), std::ios::binary);
    }
    std::filesystem::resize_file(image.file(), uint64_t{kDiskSectors} * 512);

    std::vector<uint8_t> mbr = resourceBytes("SDKBIN", 1);
    ASSERT_EQ(mbr.size(), 512u);
    std::fill(mbr.begin() + 0x1B8, mbr.begin() + 0x1FE, uint8_t{0});
    c.table(mbr);
    ASSERT_TRUE(image.patch(0, mbr));
    if (c.bootSector) {
        ASSERT_TRUE(image.patch(kPartitionStart * 512, fixtureBytes("probe")));
    }

    auto pc = bootUntil(image, BootDevice::UsbStorage, c.expected);
}

const MbrCase kCases[] = {
    {"HandsOverTheActiveEntryAndDrive",
     [](auto& mbr) {
         setEntry(mbr, 0, 0x00, 2000);
         setEntry(mbr, 1, 0x80, kPartitionStart);
     },
     true, "PROBE LBA 0000003F INDICATOR 80 BP=SI DL 80"},
    {"NoActiveEntry", [](auto& mbr) { setEntry(mbr, 0, 0x00, kPartitionStart); }, true,
     "Missing operating system"},
    {"TwoActiveEntries",
     [](auto& mbr) {
         setEntry(mbr, 0, 0x80, kPartitionStart);
         setEntry(mbr, 1, 0x80, 2000);
     },
     true, "Invalid partition table"},
    {"BadBootIndicator",
     [](auto& mbr) {
         setEntry(mbr, 0, 0x80, kPartitionStart);
         setEntry(mbr, 2, 0x40, 2000);
     },
     true, "Invalid partition table"},
    {"BootSectorWithoutSignature", [](auto& mbr) { setEntry(mbr, 0, 0x80, kPartitionStart); },
     false, "Missing operating system"},
    {"BootSectorBeyondTheDisk", [](auto& mbr) { setEntry(mbr, 0, 0x80, 0x7FFFFFF0); }, false,
     "Error loading operating system"},
};

INSTANTIATE_TEST_SUITE_P(Loader, MasterBootRecord, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zdtest
