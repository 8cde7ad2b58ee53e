// A file's status, access rules between opens, positions, and files in folders.
#include <gtest/gtest.h>

#include "FatImage.h"
#include "VolumeOps.h"
#include "os/Clock.h"

using namespace fattest;

namespace {

// Each test gets a fresh FAT16 image of 65536 sectors, partitioned at 63 with 4-sector (2048-byte)
// clusters; tests that add files or folders with mtools do so before mount so the volume sees
// them.
class FatFileStatus : public ::testing::Test {
protected:
    void SetUp() override {
        if (!haveTools()) GTEST_SKIP() << "dosfstools, sfdisk or mtools missing";
        ASSERT_TRUE(image_.create({65536, 63, 16, 4, 512, "Fat16"}));
    }
    void mount() {
        volume_ = image_.mount();
        ASSERT_TRUE(volume_->isMounted()) << volume_->mountProblem();
    }
    // The handle starts at 0 and is returned whatever open reports, so a refused open yields 0.
    FileHandle openFile(const std::string& name, OpenRequest request,
                        FatResult expected = FatResult::Ok) {
        FileHandle file = 0;
        EXPECT_EQ(volume_->open(name, request, file), expected) << name;
        return file;
    }

    FatImage image_;
    std::unique_ptr<FatVolume> volume_;
};

// tm_isdst of -1 lets mktime decide daylight saving, so the result is that wall-clock time in the
// host's zone, as FAT stores it.
std::time_t localTime(int year, int month, int day, int hour, int minute, int second) {
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    tm.tm_isdst = -1;
    return std::mktime(&tm);
}

}  // namespace

// New files carry the time of the simulated PC's clock; hiding a file with a modification time
// of 0 keeps every stamp, a real time replaces them and later writes keep it.
TEST_F(FatFileStatus, StampsTimesAndChangesThemOnlyWhenAsked) {
    mount();
    const std::time_t before = os::wallTime();
    const FileHandle file = openFile("STAMP.TXT", createForWriting());
    ASSERT_EQ(volume_->write(file, pattern(1234, 1)), FatResult::Ok);
    const std::time_t after = os::wallTime();
    FileStatus status;
    ASSERT_EQ(volume_->status(file, status), FatResult::Ok);
    EXPECT_EQ(status.size, 1234u);
    EXPECT_EQ(status.attributes, 0x20);  // archive: new and written
    for (const std::time_t t : {status.creationTime, status.modificationTime}) {
        // With 2-second stamps a time taken at second 101 may be stored as 100, hence the
        // allowance below before.
        EXPECT_GE(t, before - 2);  // stamps have 2-second steps
        EXPECT_LE(t, after);
    }
    EXPECT_GT(status.lastAccessTime, 0);

    FileStatus hide = status;
    // A modification time of 0 asks setStatus to keep the stamps; the attributes 0x02 replace
    // archive with hidden.
    hide.modificationTime = 0;
    hide.attributes = 0x02;
    ASSERT_EQ(volume_->setStatus("STAMP.TXT", hide), FatResult::Ok);
    FileStatus hidden;
    ASSERT_EQ(volume_->status("STAMP.TXT", hidden), FatResult::Ok);
    EXPECT_EQ(hidden.attributes, 0x02);
    EXPECT_EQ(hidden.creationTime, status.creationTime);
    EXPECT_EQ(hidden.modificationTime, status.modificationTime);
    EXPECT_EQ(hidden.lastAccessTime, status.lastAccessTime);

    FileStatus dated = hidden;
    dated.modificationTime = localTime(2001, 2, 3, 4, 5, 6);
    dated.creationTime = localTime(2000, 1, 1, 0, 0, 0);
    dated.attributes = 0x01;
    ASSERT_EQ(volume_->setStatus("STAMP.TXT", dated), FatResult::Ok);
    // The handle opened before the read-only bit was set still writes; the write adds archive
    // (0x20) to read-only (0x01).
    ASSERT_EQ(volume_->write(file, pattern(10, 2)), FatResult::Ok);  // keeps the set time
    ASSERT_EQ(volume_->close(file), FatResult::Ok);
    ASSERT_EQ(volume_->status("STAMP.TXT", status), FatResult::Ok);
    EXPECT_EQ(status.modificationTime, dated.modificationTime);
    EXPECT_EQ(status.creationTime, dated.creationTime);
    EXPECT_EQ(status.attributes, 0x21);  // the write marked it for backup again
    const std::string listing = image_.mtools("mdir -a", "::STAMP.TXT").text;
    // mdir shows minutes only, so the 6 seconds do not appear.
    EXPECT_NE(listing.find("2001-02-03   4:05"), std::string::npos) << listing;
    EXPECT_EQ(image_.attributeLetters("STAMP.TXT"), "AR");
    ASSERT_TRUE(image_.fsck());
}

TEST_F(FatFileStatus, OpensShareOnlyWhatTheyAllow) {
    ASSERT_TRUE(image_.addFile("READONLY.TXT", pattern(10, 1)));
    ASSERT_TRUE(image_.addFile("HIDDEN.TXT", pattern(10, 2)));
    ASSERT_TRUE(image_.mtools("mattrib +r", "::READONLY.TXT").exitCode == 0);
    ASSERT_TRUE(image_.mtools("mattrib +h", "::HIDDEN.TXT").exitCode == 0);
    ASSERT_TRUE(image_.mtools("mmd", "::FOLDER").exitCode == 0);
    mount();

    // Opened without sharing, the writer blocks every other open; created for writing only, it may
    // not read.
    const FileHandle writer = openFile("SOLO.TXT", createForWriting());
    openFile("SOLO.TXT", openForReading(), FatResult::SharingViolation);
    openFile("SOLO.TXT", createForWriting(), FatResult::SharingViolation);
    uint32_t got = 0;
    Bytes buffer(10);
    EXPECT_EQ(volume_->read(writer, buffer, got), FatResult::AccessDenied);
    ASSERT_EQ(volume_->write(writer, pattern(100, 3)), FatResult::Ok);
    ASSERT_EQ(volume_->close(writer), FatResult::Ok);

    OpenRequest sharedRead = openForReading();
    sharedRead.shareRead = true;
    const FileHandle a = openFile("SOLO.TXT", sharedRead);
    const FileHandle b = openFile("SOLO.TXT", sharedRead);
    openFile("SOLO.TXT", OpenRequest{Disposition::OpenExisting, false, true, true, true},
             FatResult::SharingViolation);
    EXPECT_EQ(volume_->write(a, pattern(1, 1)), FatResult::AccessDenied);
    // The file holds 100 bytes: position 100 is allowed, 101 is past the end.
    EXPECT_EQ(volume_->setPosition(a, 101), FatResult::InvalidArgument);
    EXPECT_EQ(volume_->close(a), FatResult::Ok);
    EXPECT_EQ(volume_->close(b), FatResult::Ok);
    // A second close of the same handle is refused, not ignored.
    EXPECT_EQ(volume_->close(b), FatResult::InvalidHandle);

    // A read-only file refuses requests to replace or write it; plain reading is still allowed.
    openFile("READONLY.TXT", createForWriting(), FatResult::AccessDenied);
    openFile("READONLY.TXT", OpenRequest{Disposition::CreateAlways, true, false},
             FatResult::AccessDenied);
    openFile("READONLY.TXT", OpenRequest{Disposition::OpenExisting, true, true},
             FatResult::AccessDenied);
    volume_->close(openFile("READONLY.TXT", openForReading()));
    // Replacing a hidden file takes the hidden attribute, as the platform asks.
    openFile("HIDDEN.TXT", createForWriting(), FatResult::AccessDenied);
    OpenRequest hiddenCreate = createForWriting();
    hiddenCreate.attributes = 0x02;
    volume_->close(openFile("HIDDEN.TXT", hiddenCreate));
    // A folder cannot be opened as a file for either reading or writing.
    openFile("FOLDER", openForReading(), FatResult::AccessDenied);
    openFile("FOLDER", createForWriting(), FatResult::AccessDenied);
    // "AH": the replacement set archive and kept hidden.
    EXPECT_EQ(image_.attributeLetters("HIDDEN.TXT"), "AH");
    EXPECT_EQ(image_.fileBytes("READONLY.TXT"), pattern(10, 1));
    ASSERT_TRUE(image_.fsck());
}

// An open that shares writing may see the file emptied under its position by another open;
// its next write leaves zeros in the gap, not the old contents of the clusters.
TEST_F(FatFileStatus, AGapLeftByAnotherOpenReadsAsZeros) {
    mount();
    // Sharing lets a second CreateAlways open succeed while first is open, and that open truncates
    // the file to 0 while first's position stays at 5000.
    const OpenRequest shared{Disposition::CreateAlways, true, true, true, true};
    const FileHandle first = openFile("SHARED.BIN", shared);
    ASSERT_EQ(volume_->write(first, pattern(5000, 1)), FatResult::Ok);
    volume_->close(openFile("SHARED.BIN", shared));  // empties it
    ASSERT_EQ(volume_->write(first, pattern(10, 2)), FatResult::Ok);
    ASSERT_EQ(volume_->close(first), FatResult::Ok);
    // 5000 zeros, then the 10 bytes written at position 5000: 5010 bytes in all.
    Bytes expected(5000, 0);
    const Bytes tail = pattern(10, 2);
    expected.insert(expected.end(), tail.begin(), tail.end());
    EXPECT_EQ(image_.fileBytes("SHARED.BIN"), expected);
    ASSERT_TRUE(image_.fsck());
}

// Writing at a position inside the file changes only those bytes, across sector edges.
TEST_F(FatFileStatus, OverwritesInPlaceAndAppends) {
    mount();
    Bytes data = pattern(10000, 1);
    ASSERT_EQ(writeFile(*volume_, "DATA.BIN", data), FatResult::Ok);
    const FileHandle file =
        openFile("DATA.BIN", OpenRequest{Disposition::OpenExisting, true, true});
    const Bytes patch = pattern(700, 2);
    // Bytes 3000 to 3699 cross the sector edges at 3072 and 3584 inside one cluster; the tail from
    // 10000 runs past the file's fourth cluster into new ones.
    ASSERT_EQ(volume_->setPosition(file, 3000), FatResult::Ok);
    ASSERT_EQ(volume_->write(file, patch), FatResult::Ok);
    std::copy(patch.begin(), patch.end(), data.begin() + 3000);
    ASSERT_EQ(volume_->setPosition(file, 10000), FatResult::Ok);
    const Bytes tail = pattern(3000, 3);
    ASSERT_EQ(volume_->write(file, tail), FatResult::Ok);
    data.insert(data.end(), tail.begin(), tail.end());
    ASSERT_EQ(volume_->close(file), FatResult::Ok);
    EXPECT_EQ(image_.fileBytes("DATA.BIN"), data);
    ASSERT_TRUE(image_.fsck());
}

// Files in folders are read and written in place; new files go only into the root directory.
TEST_F(FatFileStatus, ReadsAndRewritesFilesInFolders) {
    ASSERT_TRUE(image_.mtools("mmd", "::SUB").exitCode == 0);
    ASSERT_TRUE(image_.mtools("mmd", "::SUB/DEEPER").exitCode == 0);
    ASSERT_TRUE(image_.addFile("SUB/DEEPER/DATA.BIN", pattern(9000, 1)));
    mount();
    // Both separators, lower case and a leading slash all name the same file.
    EXPECT_EQ(readFile(*volume_, "SUB\\DEEPER\\DATA.BIN"), pattern(9000, 1));
    EXPECT_EQ(readFile(*volume_, "/sub/deeper/data.bin"), pattern(9000, 1));
    FatResult r = FatResult::Ok;
    readFile(*volume_, "NOPE\\DATA.BIN", &r);
    EXPECT_EQ(r, FatResult::PathNotFound);
    readFile(*volume_, "SUB\\DEEPER\\DATA.BIN\\X", &r);
    EXPECT_EQ(r, FatResult::PathNotFound);
    // An empty component between two separators is an invalid name, not a missing path.
    readFile(*volume_, "SUB\\\\DATA.BIN", &r);
    EXPECT_EQ(r, FatResult::InvalidName);
    openFile("SUB\\NEW.TXT", createForWriting(), FatResult::Unsupported);

    const FileHandle file =
        openFile("SUB\\DEEPER\\DATA.BIN", OpenRequest{Disposition::OpenExisting, false, true});
    // Writing from position 0 overwrites all 9000 bytes and grows the file to 20000 in place.
    ASSERT_EQ(volume_->write(file, pattern(20000, 2)), FatResult::Ok);
    ASSERT_EQ(volume_->close(file), FatResult::Ok);
    FileStatus folder;
    ASSERT_EQ(volume_->status("SUB", folder), FatResult::Ok);
    // The same rule as for files: time 0 keeps the stamps, and the folder bit 0x10 survives, so
    // 0x02 reads back as 0x12.
    folder.modificationTime = 0;
    folder.attributes = 0x02;
    ASSERT_EQ(volume_->setStatus("SUB", folder), FatResult::Ok);
    ASSERT_EQ(volume_->status("SUB", folder), FatResult::Ok);
    EXPECT_EQ(folder.attributes, 0x12);  // still a folder
    EXPECT_EQ(image_.fileBytes("SUB/DEEPER/DATA.BIN"), pattern(20000, 2));
    ASSERT_TRUE(image_.fsck());
}
