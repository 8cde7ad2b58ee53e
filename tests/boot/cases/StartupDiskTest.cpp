// The start-up disk in a PC: our boot record (BIN 214) filled in as the format engine fills it,
// and the system files QORBIO.COM, QORDOS.COM and COMMAND.COM (BIN 212, 213, 211) copied in as
// the bootable format copies them (hidden, in that order, then the label).
#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <sstream>

#include "BootTestSupport.h"

namespace zdtest {
namespace {

using namespace std::chrono_literals;
constexpr auto kStep = 30s;

constexpr std::string_view kReadme = "Hello from the start-up disk.\r\nSecond line.\r\n";
// Each line is 43 bytes with CR LF, so 500 lines make 21500 bytes. That is more than one 16 KiB
// cluster of key1GiB and more than five 4 KiB clusters of key8MiB.
constexpr int kLongLines = 500;  // 22 KB: more than one cluster of 16 KiB
// One byte at this address is read after boot: the test expects 0x90 when the boot record was
// patched to find no extensions, and 0x0E otherwise.
constexpr uint32_t kDiskMethod = 0x0501;  // QORBIO.COM's copy of how sectors are read

const std::string kBanner = std::string("Zuzu Doduzir start-up disk, version ") + ZD_PROJECT_VERSION;

std::vector<uint8_t> longText() {
    std::string text;
    char line[64];
    for (int i = 1; i <= kLongLines; ++i) {
        std::snprintf(line, sizeof line, "Line %03d of a text longer than a cluster.\r\n", i);
        text += line;
    }
    return bytesOf(text);
}

struct SystemFile {
    const char* name;
    uint32_t resource;
};
constexpr SystemFile kSystemFiles[] = {
    {"QORBIO.COM", 212}, {"QORDOS.COM", 213}, {"COMMAND.COM", 211}};

// The key as the bootable format leaves it, plus README.TXT (and LONG.TXT, in pieces).
::testing::AssertionResult buildStartupKey(KeyImage& image, const KeyLayout& layout,
                                           bool withLongText, const std::string& leaveOut = "",
                                           bool chs = false) {
    // Each step stops at the first failure and returns that step's message.
    if (auto r = image.create(); !r) return r;
    if (auto r = image.installMasterBootRecord(resourceBytes("SDKBIN", 1)); !r) return r;
    std::vector<uint8_t> record = resourceBytes("BIN", 214);
    // Only the partition's boot record is patched; the master boot record goes in unchanged.
    if (chs) record = withoutExtensions(record);
    if (auto r = image.installBootRecord(record); !r) return r;
    for (const SystemFile& f : kSystemFiles) {
        // leaveOut names a system file to skip, for the missing-file cases; the empty default
        // matches none.
        if (f.name == leaveOut) continue;
        if (auto r = image.addFile(f.name, resourceBytes("BIN", f.resource), true); !r) return r;
    }
    if (auto r = image.setLabel("STARTUPKEY"); !r) return r;
    if (auto r = image.addFile("README.TXT", bytesOf(kReadme)); !r) return r;
    if (withLongText) {
        // README.TXT is already on the key, so the fillers and their hole come after it.
        if (auto r = leaveHole(image, layout); !r) return r;
        if (auto r = image.addFile("LONG.TXT", longText()); !r) return r;
        // mshowfat prints one <...> run per piece, so "> <" appears only for a file in two or more
        // pieces.
        if (clusterRuns(image, "LONG.TXT").find("> <") == std::string::npos)
            return ::testing::AssertionFailure() << "LONG.TXT is not fragmented";
    }
    return image.checkFileSystem();
}

// Types a command and waits for what it must show.
void run(QemuMachine& pc, const std::string& command, const std::string& shows) {
    // Unlike clearScreen, this does not clear first, so callers clear when older output could
    // match.
    ASSERT_TRUE(pc.type(command + "\n")) << pc.error();
    ASSERT_TRUE(pc.waitForText(shows, kStep))
        << command << ": no \"" << shows << "\" on the screen:\n" << pc.screen();
}

void clearScreen(QemuMachine& pc) {
    ASSERT_TRUE(pc.type("cls\n")) << pc.error();
    ASSERT_TRUE(pc.waitForScreen(
        [](const std::string& s) { return s.find("C:\\>cls") == std::string::npos; }, kStep))
        << pc.screen();
}

// DIR: the label line, the visible files with their sizes, no hidden system file.
void checkDir(QemuMachine& pc) {
    clearScreen(pc);
    run(pc, "dir", "file(s)");
    const std::string screen = pc.screen();
    EXPECT_NE(screen.find(" Volume in drive C is STARTUPKEY"), std::string::npos) << screen;
    // kReadme is 45 bytes, so the line must be "README   TXT" followed by spaces and 45 at its
    // end.
    EXPECT_TRUE(std::regex_search(screen, std::regex("README   TXT +" +
                                                     std::to_string(kReadme.size()) + "\n")))
        << screen;
    for (const char* hidden : {"QORBIO", "QORDOS", "COMMAND"}) {
        EXPECT_EQ(screen.find(hidden), std::string::npos) << hidden << " listed:\n" << screen;
    }
}

// TYPE of the fragmented long text: the lines on the screen are its last ones, in order.
void checkLongText(QemuMachine& pc) {
    clearScreen(pc);
    run(pc, "dir *.txt", "file(s)");
    EXPECT_NE(pc.screen().find("LONG     TXT"), std::string::npos) << pc.screen();
    // FILL1.BIN and FILL3.BIN stay on the key, but they must not match *.txt.
    EXPECT_EQ(pc.screen().find("FILL"), std::string::npos) << pc.screen();
    clearScreen(pc);
    run(pc, "type long.txt", "Line " + std::to_string(kLongLines) + " of");
    std::istringstream lines(pc.screen());
    std::string line;
    int previous = 0;
    int seen = 0;
    while (std::getline(lines, line)) {
        int number = 0;
        // Screen lines that are not lines of the text, such as the echoed command, are skipped.
        if (std::sscanf(line.c_str(), "Line %d of a text longer than a cluster.", &number) != 1)
            continue;
        if (previous != 0) {
            // Each number must follow the one before, so clusters read in the wrong order break
            // the sequence.
            EXPECT_EQ(number, previous + 1) << pc.screen();
        }
        previous = number;
        ++seen;
    }
    // The last number seen must be 500, so the end of the file was reached.
    EXPECT_EQ(previous, kLongLines);
    // At least 15 numbered lines must be seen, so the order check covers more than a few lines.
    EXPECT_GE(seen, 15) << pc.screen();
}

struct StartupCase {
    const char* name;
    KeyLayout layout;
    BootDevice device;
    bool longText;  // TYPE and DIR of a fragmented file of several clusters
    bool chs;       // the boot record finds no disk extensions
};

void PrintTo(const StartupCase& c, std::ostream* os) { *os << c.name; }

class StartupDisk : public ::testing::TestWithParam<StartupCase> {};

TEST_P(StartupDisk, BootsToThePromptAndRunsCommands) {
    ZD_SKIP_WITHOUT_QEMU();
    const StartupCase& c = GetParam();
    ScratchFolder folder;
    KeyImage image(folder.path() / "key.img", c.layout);
    ASSERT_TRUE(buildStartupKey(image, c.layout, c.longText, "", c.chs));

    auto pc = bootUntil(image, c.device, "C:\\>");
    ASSERT_TRUE(pc->running());
    EXPECT_NE(pc->screen().find(kBanner), std::string::npos) << pc->screen();
    // A CHS case must find 0x90 at kDiskMethod, and any other case 0x0E.
    EXPECT_EQ(pc->memory(kDiskMethod, 1), std::vector<uint8_t>{uint8_t(c.chs ? 0x90 : 0x0E)})
        << "how the boot record chose to read sectors";

    checkDir(*pc);
    clearScreen(*pc);
    run(*pc, "type readme.txt", "Second line.");
    EXPECT_NE(pc->screen().find("Hello from the start-up disk."), std::string::npos);
    if (c.longText) checkLongText(*pc);
    run(*pc, "type nothere.txt", "File not found");
    run(*pc, "foo", "Bad command or file name");
    run(*pc, "ver", "DOS version 7.00");
    run(*pc, "help", "HELP         shows this list");
}

// The two CHS cases patch the boot record through withoutExtensions; the longText cases also check
// TYPE of a fragmented file.
const StartupCase kCases[] = {
    {"Fat16Usb", key64MiB(), BootDevice::UsbStorage, false, false},
    {"Fat16Ide", key64MiB(), BootDevice::IdeDisk, false, false},
    {"Fat12EightMiBUsb", key8MiB(), BootDevice::UsbStorage, true, false},
    {"SixHeads32SectorsAtSector32Usb", key32MiB6x32(), BootDevice::UsbStorage, false, false},
    {"SixHeads32SectorsByChsUsb", key32MiB6x32(), BootDevice::UsbStorage, false, true},
    {"Fat12ByChsIde", key8MiB(), BootDevice::IdeDisk, true, true},
    {"Fat16ThirtyTwoSectorClustersLbaPartitionUsb", key1GiB(), BootDevice::UsbStorage, true,
     false},
};

INSTANTIATE_TEST_SUITE_P(Keys, StartupDisk, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct MissingCase {
    const char* file;
    const char* says;
};

void PrintTo(const MissingCase& c, std::ostream* os) { *os << c.file; }

class StartupDiskMissing : public ::testing::TestWithParam<MissingCase> {};

TEST_P(StartupDiskMissing, SaysWhatIsMissing) {
    ZD_SKIP_WITHOUT_QEMU();
    ScratchFolder folder;
    KeyImage image(folder.path() / "key.img", key64MiB());
    // Builds the key without the file named by the case; the boot must stop at the message listed
    // for it.
    ASSERT_TRUE(buildStartupKey(image, key64MiB(), false, GetParam().file));
    auto pc = bootUntil(image, BootDevice::UsbStorage, GetParam().says);
}

const MissingCase kMissing[] = {
    {"QORBIO.COM", "Non-System disk or disk error\nReplace and press any key when ready"},
    {"QORDOS.COM", "Non-System disk or disk error\nReplace and press any key when ready"},
    {"COMMAND.COM", "Bad or missing command interpreter"},
};

INSTANTIATE_TEST_SUITE_P(SystemFiles, StartupDiskMissing, ::testing::ValuesIn(kMissing),
                         [](const auto& info) {
                             const std::string name = info.param.file;
                             // Test names drop the extension, so "QORBIO.COM" becomes QORBIO.
                             return name.substr(0, name.find('.'));
                         });

// The system files reading by cylinder, head and sector: the built-in template starts
// QORBIO.COM (as IO.SYS) by CHS, and the payload keeps to the method that loaded it.
TEST(StartupPayload, RunsOverChsToo) {
    ZD_SKIP_WITHOUT_QEMU();
    ScratchFolder folder;
    KeyImage image(folder.path() / "key.img", key32MiB6x32());
    ASSERT_TRUE(image.create());
    ASSERT_TRUE(image.installMasterBootRecord(resourceBytes("SDKBIN", 1)));
    // SDKBIN 2 goes in unpatched, yet the check below expects the CHS marker 0x90.
    ASSERT_TRUE(image.installBootRecord(resourceBytes("SDKBIN", 2)));
    ASSERT_TRUE(image.addFile("IO.SYS", resourceBytes("BIN", 212), true));
    // MSDOS.SYS holds only an "[Options]" line; QORBIO.COM's bytes sit in IO.SYS.
    ASSERT_TRUE(image.addFile("MSDOS.SYS", bytesOf("[Options]\r\n"), true));
    ASSERT_TRUE(image.addFile("QORDOS.COM", resourceBytes("BIN", 213), true));
    ASSERT_TRUE(image.addFile("COMMAND.COM", resourceBytes("BIN", 211), true));
    ASSERT_TRUE(image.setLabel("STARTUPKEY"));
    ASSERT_TRUE(image.addFile("README.TXT", bytesOf(kReadme)));
    ASSERT_TRUE(image.checkFileSystem());

    auto pc = bootUntil(image, BootDevice::IdeDisk, "C:\\>");
    ASSERT_TRUE(pc->running());
    // The payload must keep reading by CHS, as the boot record did.
    EXPECT_EQ(pc->memory(kDiskMethod, 1), std::vector<uint8_t>{0x90}) << "expected CHS";
    checkDir(*pc);
    run(*pc, "type readme.txt", "Second line.");
}

}  // namespace
}  // namespace zdtest
