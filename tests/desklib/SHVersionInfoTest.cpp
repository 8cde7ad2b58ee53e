// Version records of our own program file and of the simulated PC's files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "SimPC.h"
#include "desklib/DeskLibVersion.h"
#include "desklib/SHVersionInfo.h"
#include "os/DebugOutput.h"
#include "os/Process.h"

using namespace desklib;
using machine::sim::SimFileVersions;

namespace {

// Stored in upper case; ReadsASimulatedDriver reads it in lower case and still expects to find it.
const char* const kDriver = "C:\\WINDOWS\\SYSTEM\\DKUSB98.SYS";

// Values a failing Read must leave in place, so a test can tell that nothing was written into the
// record.
SHVersionRecord sentinel() {
    SHVersionRecord r;
    r.productVersion = {9, 9, 9, 9};
    r.productName = "untouched";
    return r;
}

}  // namespace

// The running program carries the record that ElfSection.TheTestProgramCarriesTheProgramsRecord
// checks, so both numbers and strings come from it.
TEST(SHVersionInfo, ReadsOurOwnProgramFile) {
    SimPC m;
    SHVersionRecord r;
    ASSERT_TRUE(SHVersionInfo::Read(os::programPath(), r));
    EXPECT_EQ(r.productVersion, (std::array<uint16_t, 4>{1, 0, 6, 27}));
    EXPECT_EQ(r.fileVersion, (std::array<uint16_t, 4>{1, 0, 6, 27}));
    EXPECT_EQ(r.productVersionText, "1.0.6.27");
    EXPECT_EQ(r.fileVersionText, "1.0.6.27");
    EXPECT_EQ(r.productName, "Zuzu Doduzir");
    EXPECT_EQ(r.companyName, "Kolvanex");
    EXPECT_EQ(r.originalFilename, "zuzu-doduzir");
    EXPECT_EQ(SHVersionInfo::GetProductVersionText(os::programPath()), "1.0.6.27");
    // Surrounding white space is not part of the path.
    EXPECT_EQ(SHVersionInfo::GetProductVersionText("  " + os::programPath() + "\t\n"), "1.0.6.27");
}

TEST(SHVersionInfo, ReadsASimulatedDriver) {
    SimPC m;
    // The first quadruple is the file version and the second the product version; no
    // ProductVersion string is given.
    m.files().addFile(kDriver, SimFileVersions::record({6, 0, 1873, 1}, {6, 0, 1873, 2},
                                                      {{"FileVersion", "6.00.1873.1"},
                                                       {"CompanyName", "Qor"}}));
    SHVersionRecord r;
    ASSERT_TRUE(SHVersionInfo::Read("c:\\windows\\system\\dkusb98.sys", r));
    EXPECT_EQ(r.fileVersion, (std::array<uint16_t, 4>{6, 0, 1873, 1}));
    // Texts come verbatim from the strings, hence the 00 here.
    EXPECT_EQ(r.fileVersionText, "6.00.1873.1");
    EXPECT_EQ(r.companyName, "Qor");
    EXPECT_EQ(r.productName, "");
    // Without a ProductVersion string, the product text is expected to be built from the product
    // numbers, giving 6.0.1873.2.
    EXPECT_EQ(SHVersionInfo::GetProductVersionText(kDriver), "6.0.1873.2");
}

TEST(SHVersionInfo, StringsOfAnotherLanguageAreNotRead) {
    SimPC m;
    // The two extra arguments put the string table under another language and code page than the
    // one Read looks for. Only the fixed numbers arrive, and the string fields still lose the
    // sentinel's values.
    m.files().addFile(kDriver, SimFileVersions::record({1, 2, 3, 4}, {5, 6, 7, 8},
                                                      {{"ProductName", "Treiber"}}, 0x0407, 0x04E4));
    SHVersionRecord r = sentinel();
    ASSERT_TRUE(SHVersionInfo::Read(kDriver, r));
    EXPECT_EQ(r.productVersion, (std::array<uint16_t, 4>{5, 6, 7, 8}));
    EXPECT_EQ(r.productName, "");
    EXPECT_EQ(r.productVersionText, "");
}

TEST(SHVersionInfo, FilesWithoutARecordGiveFalseAndAnEmptyText) {
    SimPC m;
    m.files().addFile("C:\\README.TXT", std::nullopt);
    machine::FileVersionResource stringsOnly;
    stringsOnly.stringTables.push_back({0x0409, 0x04B0, {{"ProductName", "x"}}});
    m.files().addFile("C:\\NOFIXED.DLL", stringsOnly);
    // The process id keeps parallel test runs from sharing the file.
    const auto text = std::filesystem::temp_directory_path() /
                      ("zd-plain-" + std::to_string(os::processId()) + ".txt");
    std::ofstream(text) << "no version here\n";

    // The paths are a file with no resource, one with strings but no fixed part, a real file
    // without a record, a missing path, an empty path and a blank one. Each must fail without
    // touching the sentinel.
    for (const std::string& path : {std::string("C:\\README.TXT"), std::string("C:\\NOFIXED.DLL"),
                                   text.string(), std::string("/nonexistent/zd"),
                                   std::string(""), std::string("   ")}) {
        SHVersionRecord r = sentinel();
        EXPECT_FALSE(SHVersionInfo::Read(path, r)) << path;
        EXPECT_EQ(r.productVersion, (std::array<uint16_t, 4>{9, 9, 9, 9})) << path;
        EXPECT_EQ(r.productName, "untouched");
        EXPECT_EQ(SHVersionInfo::GetProductVersionText(path), "") << path;
    }
    std::filesystem::remove(text);
}

TEST(SHVersionInfo, LongTextsAreCutTo255BytesBetweenCharacters) {
    SimPC m;
    // 254 single bytes are followed by a two-byte UTF-8 character. A cut at 255 bytes would split
    // it, so the whole character and all after it go, leaving 254 bytes. The 300 plain bytes are
    // cut to exactly 255.
    const std::string longName = std::string(254, 'n') + "\xC3\xA9" + "tail";
    m.files().addFile(kDriver, SimFileVersions::record({1, 0, 0, 0}, {1, 0, 0, 0},
                                                      {{"ProductName", longName},
                                                       {"CompanyName", std::string(300, 'c')}}));
    SHVersionRecord r;
    ASSERT_TRUE(SHVersionInfo::Read(kDriver, r));
    EXPECT_EQ(r.productName, std::string(254, 'n'));
    EXPECT_EQ(r.companyName, std::string(255, 'c'));
}

namespace {

class BrokenFiles : public machine::FileVersions {
public:
    // Reporting the file as openable makes the reader go on to read, where the throw happens.
    bool canOpen(const std::string&) override { return true; }
    std::optional<machine::FileVersionResource> read(const std::string&) override {
        throw std::runtime_error("disk on fire");
    }
};

class BrokenMachine : public machine::sim::SimMachine {
public:
    BrokenMachine() : SimMachine(machine::sim::Family::WinXP) {}
    machine::FileVersions& fileVersions() override { return broken; }
    BrokenFiles broken;
};

}  // namespace

TEST(SHVersionInfo, AFailureInsideTheTextIsReportedAndGivesAnEmptyText) {
    machine::setCurrent(std::make_shared<BrokenMachine>());
    os::DebugOutputCapture capture;
    EXPECT_EQ(SHVersionInfo::GetProductVersionText(kDriver), "");
    // The report must start with the source file's path and an opening parenthesis, and contain
    // the exception line.
    EXPECT_EQ(capture.text().rfind("src/desklib/SHVersionInfo.cpp(", 0), 0u) << capture.text();
    EXPECT_NE(capture.text().find(") : CException \r\n"), std::string::npos);
    // Without a SimPC, nothing else removes the broken machine.
    machine::setCurrent(nullptr);
}

TEST(SHVersionInfo, AMachineWithoutSimulatedFilesReadsTheRealOnes) {
    machine::setCurrent(nullptr);  // the empty machine: the default file-version service
    EXPECT_EQ(SHVersionInfo::GetProductVersionText(os::programPath()), "1.0.6.27");
    // The driver exists only among simulated files, so the real file service finds nothing.
    EXPECT_EQ(SHVersionInfo::GetProductVersionText(kDriver), "");
}

TEST(DeskLibVersion, IsOneZeroZeroFive) {
    EXPECT_STREQ(DESKLIBGetVersion(), "1.0.0.5");
}
