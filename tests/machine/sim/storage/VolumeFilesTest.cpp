// Files and labels on a key's volume through the PC's storage interface, as a program sees
// them: created, written, hidden and labelled there, then read back by mtools and fsck.fat from
// the key's image; refused while the volume is locked, written behind its back, write protected
// or not ready.
#include "StorageStackFixture.h"
#include "fatfs/FatImage.h"

namespace storagetest {
namespace {

using fattest::Bytes;
using fattest::FatImage;
using fattest::ImageSpec;

// Share mode 0 lets no other opener read or write.
constexpr uint32_t kNoSharing = 0;

// Each test needs the host tools and is skipped without them; image holds the key's image file and
// its storage.
class VolumeFilesTest : public StorageStackTest {
protected:
    void SetUp() override {
        if (!fattest::haveTools()) GTEST_SKIP() << "sfdisk, mkfs.fat, fsck.fat and mtools are needed";
    }

    // A key at E: whose image holds an empty FAT16 volume at sector 63.
    void attachFormattedKey(Family family = Family::WinXP, KeySettings settings = {}) {
        ASSERT_TRUE(image.create(ImageSpec{65536, 63, 16, 4, 512, "Fat16"}));
        // The key's sector count matches the image's 65536 sectors.
        settings.sectorCount = 65536;
        build(family);
        ASSERT_NE(attach('E', std::make_shared<SimKey>(settings, image.storage())), 0u);
    }

    // Opens write-only, unshared and always creating; the last error is cleared so a failure
    // reports its own.
    Handle create(const std::string& path, uint32_t flags = 0) {
        setLastError(0);
        return stack().createFile(path, kGenericWrite, kNoSharing, kCreateAlways, flags);
    }

    // Creates the file, writes data in one write, hides it as the start-up disk's files are
    // hidden (times left alone), closes it.
    ::testing::AssertionResult writeHidden(const std::string& path, const Bytes& data) {
        const Handle file = create(path);
        if (file == kInvalidHandle)
            return ::testing::AssertionFailure() << "create " << path << ": " << getLastError();
        uint32_t written = 0;
        FileStatus status;
        // The status is read after the write, so its size already counts the data.
        const bool ok = stack().writeFile(file, data.data(), uint32_t(data.size()), &written) &&
                        stack().getFileStatus(file, status);
        status.modificationTime = 0;
        // Setting exactly hidden drops the archive bit that creation set.
        status.attributes = kFileAttributeHidden;
        const bool hidden = ok && stack().setFileStatus(path, status);
        // The file is closed before any failure is reported, so no handle stays open to block a
        // later lock.
        stack().closeHandle(file);
        // A short write counts as a failure too.
        if (!ok || !hidden || written != data.size())
            return ::testing::AssertionFailure() << "write " << path << ": " << getLastError();
        return ::testing::AssertionSuccess();
    }

    FatImage image;
};

TEST_F(VolumeFilesTest, FilesAndLabelLandOnTheKeyAsMtoolsReadsThem) {
    attachFormattedKey();
    const Bytes loader = fattest::pattern(40000, 1);
    const Bytes shell = fattest::pattern(53000, 2);
    ASSERT_TRUE(writeHidden("E:\\QORBIO.COM", loader));
    ASSERT_TRUE(writeHidden("e:\\COMMAND.COM", shell));
    ASSERT_TRUE(stack().setVolumeLabel("E:\\", "Startup"));

    // Root names come back in the order the files were created.
    EXPECT_EQ(image.rootNames(), (std::vector<std::string>{"QORBIO.COM", "COMMAND.COM"}));
    EXPECT_EQ(image.fileBytes("QORBIO.COM"), loader);
    EXPECT_EQ(image.fileBytes("COMMAND.COM"), shell);
    // Hidden only: the archive bit that creating a file sets is gone as well.
    EXPECT_EQ(image.attributeLetters("QORBIO.COM"), "H");
    EXPECT_EQ(image.attributeLetters("COMMAND.COM"), "H");
    // The label given as "Startup" is stored upper-cased, as both mlabel and getVolumeInformation
    // show.
    EXPECT_NE(image.mtools("mlabel -s").text.find("STARTUP"), std::string::npos);
    EXPECT_TRUE(image.fsck());
    VolumeInformation info;
    ASSERT_TRUE(stack().getVolumeInformation("E:\\", info));
    EXPECT_EQ(info.label, "STARTUP");
}

// Every call that may change the volume is in the request log, with the key it reached and
// whether it went through; reading calls are not. A key pulled out fails the next write there.
TEST_F(VolumeFilesTest, TheRequestLogCountsFileAndLabelWritesWithTheirKey) {
    attachFormattedKey();
    // This is the only attached key, and every log entry must carry its id.
    const AttachedKeyId id = stack().attachedKeys().front();
    // The log is cleared after attaching so only the calls below are counted.
    stack().requestLog().clear();
    ASSERT_TRUE(writeHidden("E:\\QORBIO.COM", fattest::pattern(3000, 2)));
    VolumeInformation info;
    // A read between the writes adds no entry.
    ASSERT_TRUE(stack().getVolumeInformation("E:\\", info));
    ASSERT_TRUE(stack().setVolumeLabel("E:\\", "LOGGED"));
    using Kind = IoRequestRecord::Kind;
    std::vector<Kind> kinds;
    for (const IoRequestRecord& r : stack().requestLog().entries()) {
        kinds.push_back(r.kind);
        EXPECT_EQ(r.key, id);
        EXPECT_TRUE(r.wrote());
    }
    // The entries are open, write, status change and label, in call order, and closing adds none.
    EXPECT_EQ(kinds, (std::vector<Kind>{Kind::FileOpen, Kind::FileWrite, Kind::FileStatus,
                                        Kind::VolumeLabel}));
    // The write entry records its 3000 input bytes and the label entry its text as given.
    EXPECT_EQ(stack().requestLog().entries()[1].inSize, 3000u);
    EXPECT_EQ(stack().requestLog().entries()[3].input, (Bytes{'L', 'O', 'G', 'G', 'E', 'D'}));

    stack().requestLog().clear();
    const Handle file = create("E:\\QORDOS.COM");
    ASSERT_NE(file, kInvalidHandle);
    // The key goes away between the create and the write.
    key->goAway();
    const Bytes data = fattest::pattern(2000, 3);
    uint32_t written = 0;
    EXPECT_FALSE(stack().writeFile(file, data.data(), uint32_t(data.size()), &written));
    stack().closeHandle(file);
    const auto entries = stack().requestLog().entries();
    // The log holds the open and the failed write, and the failure shows wrote() false.
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[1].kind, Kind::FileWrite);
    EXPECT_FALSE(entries[1].wrote());
}

TEST_F(VolumeFilesTest, CreatingAgainEmptiesTheFileAndTheStatusTellsItsSize) {
    attachFormattedKey();
    ASSERT_TRUE(writeHidden("E:\\QORDOS.COM", fattest::pattern(37000, 3)));
    // A hidden file is replaced only by a create that names the hidden attribute.
    EXPECT_EQ(create("E:\\QORDOS.COM"), kInvalidHandle);
    EXPECT_EQ(getLastError(), kErrorAccessDenied);
    // Naming the hidden attribute lets the create replace the file, emptying it to size 0.
    const Handle file = create("E:\\QORDOS.COM", kFileAttributeHidden);
    ASSERT_NE(file, kInvalidHandle) << getLastError();
    FileStatus status;
    ASSERT_TRUE(stack().getFileStatus(file, status));
    EXPECT_EQ(status.size, 0u);
    const Bytes small = fattest::pattern(100, 4);
    uint32_t written = 0;
    ASSERT_TRUE(stack().writeFile(file, small.data(), 100, &written));
    ASSERT_TRUE(stack().getFileStatus(file, status));
    // The status follows the write at once, before the close.
    EXPECT_EQ(status.size, 100u);
    EXPECT_TRUE(stack().closeHandle(file));
    // After the close the image holds only the new 100 bytes.
    EXPECT_EQ(image.fileBytes("QORDOS.COM"), small);
    EXPECT_TRUE(image.fsck());
}

TEST_F(VolumeFilesTest, FreeSpaceFollowsTheFilesWritten) {
    attachFormattedKey();
    DiskSpace empty;
    ASSERT_TRUE(stack().getDiskFreeSpaceEx("E:\\", empty));
    // 100000 bytes over 2048-byte clusters is 48.8, rounded up to 49 clusters or 100352 bytes.
    ASSERT_TRUE(writeHidden("E:\\BIG.BIN", fattest::pattern(100000, 5)));
    DiskSpace used;
    ASSERT_TRUE(stack().getDiskFreeSpaceEx("E:\\", used));
    EXPECT_EQ(used.totalBytes, empty.totalBytes);
    EXPECT_EQ(empty.totalFreeBytes - used.totalFreeBytes, 49u * 2048);  // 4-sector clusters
    std::string mdir = image.mtools("mdir").text;
    // mdir groups digits with spaces, so every space is removed before searching for the count
    // next to "bytesfree".
    std::erase(mdir, ' ');
    EXPECT_NE(mdir.find(std::to_string(used.totalFreeBytes) + "bytesfree"), std::string::npos)
        << mdir;
}

TEST_F(VolumeFilesTest, ALockOnTheVolumeKeepsFilesOutAndAnOpenFileKeepsTheLockOut) {
    attachFormattedKey();
    const Handle file = create("E:\\OPEN.TXT");
    ASSERT_NE(file, kInvalidHandle);
    const Handle volume = open("\\\\.\\E:");
    ASSERT_NE(volume, kInvalidHandle);
    // The format's lock fails while a program has a file open on the key.
    EXPECT_EQ(fsctl(volume, kFsctlLockVolume), uint32_t(kErrorAccessDenied));
    stack().closeHandle(file);
    // Once the file is closed the lock succeeds, and then creates and label changes fail as access
    // denied.
    ASSERT_EQ(fsctl(volume, kFsctlLockVolume), 0u);
    EXPECT_EQ(create("E:\\OTHER.TXT"), kInvalidHandle);
    EXPECT_EQ(getLastError(), kErrorAccessDenied);
    EXPECT_FALSE(stack().setVolumeLabel("E:\\", "LOCKED"));
    EXPECT_EQ(getLastError(), kErrorAccessDenied);
    stack().closeHandle(volume);
    // Closing the volume handle drops its lock, so labelling works again.
    EXPECT_TRUE(stack().setVolumeLabel("E:\\", "FREE"));
}

TEST_F(VolumeFilesTest, ADismountedVolumeIsReadAnewAndItsOpenFilesAreGone) {
    attachFormattedKey();
    const Handle stale = create("E:\\STALE.TXT");
    ASSERT_NE(stale, kInvalidHandle);
    const Handle volume = open("\\\\.\\E:");
    // After the dismount, mformat writes a new volume labelled FRESH at byte 63 × 512 = 32256 of
    // the image.
    ASSERT_EQ(fsctl(volume, kFsctlDismountVolume), 0u);
    // Written behind the file system's back while it is dismounted: a fresh volume.
    ASSERT_EQ(fattest::runTool("mformat -i " + fattest::quoted(image.file().string() + "@@" +
                                                               std::to_string(63 * 512)) +
                               " -v FRESH ::")
                  .exitCode,
              0);
    stack().closeHandle(volume);
    uint32_t written = 0;
    // The file opened before the dismount is gone: its write fails and writes nothing, though its
    // handle still closes.
    EXPECT_FALSE(stack().writeFile(stale, "x", 1, &written));
    EXPECT_EQ(written, 0u);
    EXPECT_TRUE(stack().closeHandle(stale));
    ASSERT_TRUE(writeHidden("E:\\NEW.TXT", fattest::pattern(10, 6)));
    // Only the new file is there and the label is FRESH, so the stack worked on mformat's volume.
    EXPECT_EQ(image.rootNames(), std::vector<std::string>{"NEW.TXT"});
    EXPECT_NE(image.mtools("mlabel -s").text.find("FRESH"), std::string::npos);
}

// In each refusal case, arrange puts the stack or key into a state, root names the drive, and
// error is the last error both calls must leave.
struct Refusal {
    const char* name;
    std::function<void(SimStorageStack&, SimKey&)> arrange;
    std::string root;
    uint32_t error;
};

class VolumeFileRefusals : public VolumeFilesTest,
                           public ::testing::WithParamInterface<Refusal> {};

TEST_P(VolumeFileRefusals, CreateAndLabelFailWithTheSystemsError) {
    attachFormattedKey();
    // This runs after attaching, so the key already sits at E:.
    GetParam().arrange(stack(), *key);
    const std::string root = GetParam().root;
    EXPECT_EQ(create(root + "QORBIO.COM"), kInvalidHandle);
    EXPECT_EQ(getLastError(), GetParam().error);
    // Reset so the label call's error is its own.
    setLastError(0);
    EXPECT_FALSE(stack().setVolumeLabel(root, "LABEL"));
    EXPECT_EQ(getLastError(), GetParam().error);
    // Neither call wrote anything to the image.
    EXPECT_TRUE(image.rootNames().empty());
}

// Test names come from each Refusal's name, such as WriteProtected.
INSTANTIATE_TEST_SUITE_P(
    Cases, VolumeFileRefusals,
    ::testing::Values(
        Refusal{"WriteProtected", [](SimStorageStack&, SimKey& k) { k.setWriteProtected(true); },
                "E:\\", kErrorWriteProtect},
        Refusal{"NotReady", [](SimStorageStack&, SimKey& k) { k.makeNotReady(600000); }, "E:\\",
                kErrorNotReady},
        Refusal{"Gone", [](SimStorageStack&, SimKey& k) { k.goAway(); }, "E:\\",
                kErrorDeviceNotConnected},
        Refusal{"NoSuchDrive", [](SimStorageStack&, SimKey&) {}, "G:\\", kErrorPathNotFound}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(VolumeFilesTest, LabelsTheVolumeCannotHoldAreRefused) {
    attachFormattedKey();
    // '.' is not allowed in a label, and "TWELVE CHARS" is 12 characters, one more than the 11 a
    // FAT label holds.
    EXPECT_FALSE(stack().setVolumeLabel("E:\\", "A.B"));
    EXPECT_EQ(getLastError(), kErrorInvalidName);
    EXPECT_FALSE(stack().setVolumeLabel("E:\\", "TWELVE CHARS"));
    EXPECT_EQ(getLastError(), kErrorLabelTooLong);
    // A non-ASCII label is accepted, and the root can be given as "E:" without a backslash.
    EXPECT_TRUE(stack().setVolumeLabel("E:", "ÉTÉ"));
    EXPECT_TRUE(image.fsckWithNonAsciiLabel());
}

}  // namespace
}  // namespace storagetest
