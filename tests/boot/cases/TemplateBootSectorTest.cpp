// The built-in boot sector template (SDKBIN 2) behind our master boot record, in a PC: it must
// start IO.SYS on every layout our engine produces, by CHS, or through the disk extensions when
// byte 2 is 0x0E. The IO.SYS fixture checks that each of its sectors arrived in order and that
// the registers follow the load protocol, and only then shows its marker.
#include <gtest/gtest.h>

#include "BootTestSupport.h"

namespace zdtest {
namespace {

struct TemplateCase {
    const char* name;
    KeyLayout layout;
    BootDevice device;
    bool extensions;  // byte 2 = 0x0E
    bool fragmented;  // IO.SYS in two pieces
};

::testing::AssertionResult buildKey(KeyImage& image, const TemplateCase& c) {
    if (auto r = image.create(); !r) return r;
    if (auto r = image.installMasterBootRecord(resourceBytes("SDKBIN", 1)); !r) return r;
    std::vector<uint8_t> record = resourceBytes("SDKBIN", 2);
    if (c.extensions) record[2] = 0x0E;
    if (auto r = image.installBootRecord(record); !r) return r;
    if (c.fragmented) {
        if (auto r = leaveHole(image, c.layout); !r) return r;
    }
    if (auto r = image.addFile("IO.SYS", fixtureBytes("iosys"), true); !r) return r;
    if (auto r = image.addFile("MSDOS.SYS", bytesOf("[Options]\r\n"), true); !r) return r;
    return image.setLabel("TEMPLATE");
}

void PrintTo(const TemplateCase& c, std::ostream* os) { *os << c.name; }

class TemplateBootSector : public ::testing::TestWithParam<TemplateCase> {};

TEST_P(TemplateBootSector, StartsIoSys) {
    ZD_SKIP_WITHOUT_QEMU();
    const TemplateCase& c = GetParam();
    ScratchFolder folder;
    KeyImage image(folder.path() / "key.img", c.layout);
    ASSERT_TRUE(buildKey(image, c));
    if (c.fragmented) {
        ASSERT_NE(clusterRuns(image, "IO.SYS").find("> <"), std::string::npos)
            << "the test meant IO.SYS to be fragmented: " << clusterRuns(image, "IO.SYS");
    }
    EXPECT_TRUE(image.checkFileSystem());

    auto pc = bootUntil(image, c.device, "IO.SYS FIXTURE OK");
    const std::string screen = pc->screen();
    EXPECT_NE(screen.find(c.extensions ? "drive 80, LBA" : "drive 80, CHS"), std::string::npos)
        << screen;
}

const TemplateCase kCases[] = {
    {"Fat16Usb", key64MiB(), BootDevice::UsbStorage, false, false},
    {"Fat16ExtensionsIde", key64MiB(), BootDevice::IdeDisk, true, false},
    {"Fat12EightSectorClustersFragmented", key8MiB(), BootDevice::UsbStorage, false, true},
    {"Fat12SixteenHeadsFragmentedIde", key4MiB(), BootDevice::IdeDisk, false, true},
    {"Fat16OneSectorClustersFragmented", key16MiB(), BootDevice::UsbStorage, false, true},
    {"SixHeads32SectorsAtSector32Ide", key32MiB6x32(), BootDevice::IdeDisk, false, false},
    {"Fat16ThirtyTwoSectorClusters255HeadsFragmented", key1GiB(), BootDevice::UsbStorage, false,
     true},
};

INSTANTIATE_TEST_SUITE_P(Layouts, TemplateBootSector, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TemplateBootSectorMissingFiles, WithoutIoSysOrMsdosSysSaysInvalidSystemDisk) {
    ZD_SKIP_WITHOUT_QEMU();
    for (const char* missing : {"IO.SYS", "MSDOS.SYS"}) {
        SCOPED_TRACE(missing);
        ScratchFolder folder;
        const TemplateCase c{"", key64MiB(), BootDevice::UsbStorage, false, false};
        KeyImage image(folder.path() / "key.img", c.layout);
        ASSERT_TRUE(buildKey(image, c));
        ASSERT_TRUE(image.removeFile(missing));
        EXPECT_TRUE(image.checkFileSystem());
        auto pc = bootUntil(image, c.device, "Replace the disk, and then press any key");
        EXPECT_NE(pc->screen().find("Invalid system disk"), std::string::npos) << pc->screen();
    }
}

}  // namespace
}  // namespace zdtest
