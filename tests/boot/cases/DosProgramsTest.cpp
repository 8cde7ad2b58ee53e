// The start-up disk runs DOS programs: a key made a start-up disk by datakite-format, with test
// programs, batch files and AUTOEXEC.BAT copied on by mtools, booted once in QEMU (its writes
// reaching the image); then fsck.fat and mtools read what the commands changed.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "BootTestSupport.h"
#include "common/HostTool.h"

namespace zdtest {
namespace {

using namespace std::chrono_literals;
constexpr auto kStep = 60s;

// Keys as datakite-format lays them out: one partition from sector 63 to the end.
struct FormattedKey {
    const char* name;
    // Passed to the format tool's --size, so it must agree with totalSectors below: 32768 × 512
    // bytes = 16 MiB for "16M".
    const char* size;
    KeyLayout layout;
};
void PrintTo(const FormattedKey& k, std::ostream* os) { *os << k.name; }

// The format tool writes the image itself, so only startSector and totalSectors of each layout
// matter here. They give the partition offset mtools uses and the sectors fsck.fat checks.
const FormattedKey kKeys[] = {
    {"Fat16", "16M", {.totalSectors = 32768, .startSector = 63, .heads = 16, .fatBits = 16,
                      .sectorsPerCluster = 1, .partitionType = 0x04}},
    {"Fat12", "8M", {.totalSectors = 16384, .startSector = 63, .heads = 16, .fatBits = 12,
                     .sectorsPerCluster = 8, .partitionType = 0x01}},
};

// The test looks for "PATH C:\" followed by a line end, so %PATH% must expand to exactly C:\.
constexpr std::string_view kAutoexec = "@ECHO OFF\r\nECHO Autoexec ran with PATH %PATH%\r\n";

// Runs FILETEST.EXE with its arguments and takes a branch on the exit code it ends with.
constexpr std::string_view kRunTest =
    "@ECHO OFF\r\n"
    "FILETEST %1 second\r\n"
    "IF ERRORLEVEL 8 GOTO wrong\r\n"
    "IF ERRORLEVEL 7 GOTO seven\r\n"
    "ECHO no errorlevel branch\r\n"
    "GOTO end\r\n"
    ":wrong\r\n"
    "ECHO errorlevel too high\r\n"
    "GOTO end\r\n"
    ":seven\r\n"
    "ECHO errorlevel 7 branch taken\r\n"
    ":end\r\n";

// Arguments, SHIFT, string comparison, IF EXIST and CALL.
constexpr std::string_view kArgs =
    "@ECHO OFF\r\n"
    "IF \"%1\"==\"one\" ECHO first is one\r\n"
    "IF NOT \"%1\"==\"one\" ECHO first is not one\r\n"
    "SHIFT\r\n"
    "ECHO after shift %1\r\n"
    "IF EXIST README.TXT ECHO readme exists\r\n"
    "IF NOT EXIST NOTHERE.TXT ECHO nothere is missing\r\n"
    "CALL INNER.BAT inner\r\n"
    "ECHO back from inner\r\n";
// %0 is the batch name as CALL gave it, so "CALL INNER.BAT inner" prints "in INNER.BAT with
// inner".
constexpr std::string_view kInner = "ECHO in %0 with %1\r\n";

::testing::AssertionResult buildKey(KeyImage& image, const char* size) {
    // KeyImage::create is never called: the partition, the file system and the system files all
    // come from this tool.
    const ToolResult format =
        runHostTool({ZD_DATAKITE_FORMAT, "--image", image.file().string(), "--size", size,
                     "--bootable", "--label", "STARTUPDISK", "--time-scale", "0.01"});
    if (format.exitCode != 0) return ::testing::AssertionFailure() << format.output;
    const std::pair<const char*, std::vector<uint8_t>> files[] = {
        {"README.TXT", bytesOf("Hello from the start-up disk.\r\n")},
        {"FILETEST.EXE", fixtureBytes("filetest")},
        {"CHILD.COM", fixtureBytes("child")},
        {"UNSUP.COM", fixtureBytes("unsup")},
        {"AUTOEXEC.BAT", bytesOf(kAutoexec)},
        {"RUNTEST.BAT", bytesOf(kRunTest)},
        {"ARGS.BAT", bytesOf(kArgs)},
        {"INNER.BAT", bytesOf(kInner)},
    };
    for (const auto& [name, data] : files) {
        // fixtureBytes returns an empty vector for a missing fixture, so an empty entry is
        // reported instead of being copied as a zero-length file.
        if (data.empty()) return ::testing::AssertionFailure() << "no fixture for " << name;
        if (auto r = image.addFile(name, data); !r) return r;
    }
    // The key is checked before it boots, so a later fsck.fat failure points at what DOS wrote.
    return image.checkFileSystem();
}

void run(QemuMachine& pc, const std::string& command, const std::string& shows) {
    // Clearing first, then waiting until the echoed "C:\>cls" is gone, means the text waited for
    // below comes from this command and not from earlier output. A failed ASSERT returns from this
    // helper only; the test goes on.
    ASSERT_TRUE(pc.type("cls\n")) << pc.error();
    ASSERT_TRUE(pc.waitForScreen(
        [](const std::string& s) { return s.find("C:\\>cls") == std::string::npos; }, kStep))
        << pc.screen();
    ASSERT_TRUE(pc.type(command + "\n")) << pc.error();
    ASSERT_TRUE(pc.waitForText(shows, kStep))
        << command << ": no \"" << shows << "\" on the screen:\n" << pc.screen();
}

// Types a command and waits for the prompt after it.
void command(QemuMachine& pc, const std::string& line) {
    ASSERT_TRUE(pc.type(line + "\n")) << pc.error();
    ASSERT_TRUE(pc.waitForScreen(
        [&line](const std::string& s) {
            // Only the last echo of the line counts, so an earlier run of the same command does
            // not match. The prompt may name a subfolder, as after "cd sub", because only "\nC:\"
            // must follow.
            const size_t echo = s.rfind(">" + line + "\n");
            return echo != std::string::npos && s.find("\nC:\\", echo) != std::string::npos;
        },
        kStep))
        << line << ": no prompt after it:\n" << pc.screen();
}

// The prompt is back after the command's output.
void expectPromptAfter(QemuMachine& pc, const std::string& output) {
    // The output, an empty line and the prompt must follow each other exactly.
    EXPECT_TRUE(pc.waitForText(output + "\n\nC:\\>", kStep)) << pc.screen();
}

void expectLines(const std::string& screen, const std::vector<std::string>& lines) {
    for (const std::string& line : lines) {
        // Each line must end where a screen line ends, so a longer line with the same start does
        // not count.
        EXPECT_NE(screen.find(line + "\n"), std::string::npos) << line << " missing:\n" << screen;
    }
}

std::string mtools(const KeyImage& image, const std::string& command, const std::string& path) {
    // mtools reaches the partition as "file@@offset"; with start sector 63, that is
    // key.img@@32256.
    const std::string target = image.file().string() + "@@" + std::to_string(image.partitionOffset());
    return runHostTool({command, "-i", target, path}).output;
}

class DosPrograms : public ::testing::TestWithParam<FormattedKey> {};

TEST_P(DosPrograms, RunFromAStartupKeyAndChangeIt) {
    ZD_SKIP_WITHOUT_QEMU();
    ScratchFolder folder;
    KeyImage image(folder.path() / "key.img", GetParam().layout);
    ASSERT_TRUE(buildKey(image, GetParam().size));
    {
        auto pc = std::make_unique<QemuMachine>(
            QemuOptions{.image = image.file(), .device = BootDevice::UsbStorage, .writable = true});
        ASSERT_TRUE(pc->running()) << pc->error();
        ASSERT_TRUE(pc->waitForText("C:\\>", kBootTimeout)) << pc->screen();
        EXPECT_NE(pc->screen().find("Autoexec ran with PATH C:\\\n"), std::string::npos)
            << pc->screen();

        // An .EXE: files, find, memory, a child; its exit code reaches the batch file.
        run(*pc, "runtest first", "errorlevel 7 branch taken");
        // FILETEST prints one line per step and runs CHILD.COM, whose exit code 7 then selects the
        // batch branch waited for above.
        expectLines(pc->screen(), {
            "filetest: tail [ first second]", "4A resize: ok",
            "far call through a relocation: ok", "3C create: ok", "40 wrote 16",
            "42 seek: ok", "3F read back: ABCDEF", "42 size 16", "3E close: ok",
            "48 allocate: ok", "49 free: ok", "child: tail [ hello]",
            "4B execute CHILD.COM: ok", "4D child exit code 7"});
        // The trailing space or line end keeps each name from matching inside a longer one.
        // FILETEST.DAT is the file that FILETEST itself created.
        for (const char* name : {"4E/4F found: README.TXT ", " CHILD.COM ", " FILETEST.DAT\n"}) {
            EXPECT_NE(pc->screen().find(name), std::string::npos) << name << ":\n" << pc->screen();
        }
        // Any COMMAND.COM in the listing counts as a hidden file the search should have skipped.
        EXPECT_EQ(pc->screen().find("COMMAND.COM"), std::string::npos) << "a hidden file found";
        expectPromptAfter(*pc, "errorlevel 7 branch taken");

        run(*pc, "args one two", "back from inner");
        expectLines(pc->screen(), {"first is one", "after shift two", "readme exists",
                                   "nothere is missing", "in INNER.BAT with inner"});
        EXPECT_EQ(pc->screen().find("first is not one"), std::string::npos) << pc->screen();

        // The built-ins change the key.
        for (const char* line : {"md sub", "copy readme.txt sub", "cd sub",
                                 "ren readme.txt moved.txt", "copy moved.txt \\copy.txt", "cd ..",
                                 "del filetest.dat", "md gone", "rd gone"}) {
            // The order matters: SUB exists before the copy into it, the rename runs inside SUB,
            // COPY.TXT lands in the root, and GONE is made and then removed, so it must not
            // appear.
            command(*pc, line);
        }
        run(*pc, "dir sub", "file(s)");
        EXPECT_NE(pc->screen().find(" Directory of C:\\SUB\n"), std::string::npos) << pc->screen();
        EXPECT_NE(pc->screen().find("MOVED    TXT"), std::string::npos) << pc->screen();
        run(*pc, "dir /w", "file(s)");
        EXPECT_NE(pc->screen().find("[SUB]"), std::string::npos) << pc->screen();
        EXPECT_EQ(pc->screen().find("GONE"), std::string::npos) << pc->screen();
        EXPECT_EQ(pc->screen().find("FILETEST.DAT"), std::string::npos) << pc->screen();

        // Errors: a message each, and the prompt again.
        run(*pc, "foo", "Bad command or file name");
        expectPromptAfter(*pc, "Bad command or file name");
        run(*pc, "type nothere.txt", "File not found");
        expectPromptAfter(*pc, "File not found");
        run(*pc, "unsup", "INT 21h function DDh: error 1");
        expectPromptAfter(*pc, "INT 21h function DDh: error 1");
        // SUB still holds MOVED.TXT, so RD fails. Its message takes two screen lines: the first is
        // waited for here, and the second must come just before the prompt.
        run(*pc, "rd sub", "Invalid path, not directory,");
        expectPromptAfter(*pc, "or directory not empty");
    }
    EXPECT_TRUE(image.checkFileSystem());
    EXPECT_NE(mtools(image, "mtype", "::SUB/MOVED.TXT").find("Hello from the start-up disk."),
              std::string::npos);
    EXPECT_NE(mtools(image, "mtype", "::COPY.TXT").find("Hello from the start-up disk."),
              std::string::npos);
    const std::string root = mtools(image, "mdir", "::");
    EXPECT_TRUE(std::regex_search(root, std::regex("SUB +<DIR>"))) << root;
    // mdir puts the extension in its own column, hence the spaces in the expected names.
    EXPECT_EQ(root.find("FILETEST DAT"), std::string::npos) << root;
    EXPECT_EQ(root.find("GONE"), std::string::npos) << root;
    EXPECT_NE(root.find("README   TXT"), std::string::npos) << root;
}

// Each instantiated test is named after its key, e.g.
// Keys/DosPrograms.RunFromAStartupKeyAndChangeIt/Fat16.
INSTANTIATE_TEST_SUITE_P(Keys, DosPrograms, ::testing::ValuesIn(kKeys),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zdtest
