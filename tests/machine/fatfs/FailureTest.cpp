// Storage failures and concurrent callers: every result is reported, no file that was on the
// volume before loses a byte, and the volume keeps working.
#include <gtest/gtest.h>

#include <thread>

#include "FatImage.h"
#include "VolumeOps.h"
#include "WatchedStorage.h"

using namespace fattest;

namespace {

const ImageSpec kFat12{4096, 32, 12, 1, 512, "Fat12"};

}  // namespace

// A write that fails at any step of creating and filling a file: the caller hears of it, the
// volume's view of free space agrees with the key, and files old and new stay whole.
TEST(FatVolumeFailures, AFailedStorageWriteLosesNothingThatWasThere) {
    if (!haveTools()) GTEST_SKIP() << "dosfstools, sfdisk or mtools missing";
    const Bytes old = pattern(3000, 1), fresh = pattern(20000, 2), later = pattern(7000, 3);
    // Fails the storage write number `failing` (none for -1) of creating and filling NEW.BIN;
    // returns that operation's result and how many storage writes it made.
    const auto attempt = [&](int failing, uint64_t& writes) {
        FatImage image;
        EXPECT_TRUE(image.create(kFat12));
        EXPECT_TRUE(image.addFile("OLD.BIN", old));
        auto watched = std::make_shared<WatchedStorage>(image.storage());
        FatVolume volume(watched, kFat12.keySectors);
        EXPECT_EQ(volume.mount(), FatResult::Ok);
        watched->failWriteAfter(failing);
        const FatResult r = writeFile(volume, "NEW.BIN", fresh, {5000});
        writes = watched->writes();
        watched->failWriteAfter(-1);
        uint64_t freeHere = 0, freeFresh = 0;
        EXPECT_EQ(volume.freeBytes(freeHere), FatResult::Ok);
        EXPECT_EQ(image.mount()->freeBytes(freeFresh), FatResult::Ok);
        EXPECT_EQ(freeHere, freeFresh) << "failing write " << failing;
        EXPECT_EQ(writeFile(volume, "LATER.BIN", later), FatResult::Ok);
        EXPECT_EQ(image.fileBytes("OLD.BIN"), old) << "failing write " << failing;
        EXPECT_EQ(image.fileBytes("LATER.BIN"), later) << "failing write " << failing;
        // What a failure may leave: clusters no file reaches, which a checker frees. Never
        // FATs that differ or clusters that two files share.
        int exitCode = 0;
        for (const std::string& line : image.fsckRemarks(exitCode)) {
            const bool freed = line.rfind("Reclaimed ", 0) == 0 ||
                               line.find("cluster chain length is >") != std::string::npos ||
                               line.rfind("  Truncating file to ", 0) == 0 || line == "/NEW.BIN";
            EXPECT_TRUE(freed) << "failing write " << failing << ": " << line;
        }
        if (r == FatResult::Ok) {
            EXPECT_EQ(image.fileBytes("NEW.BIN"), fresh);
        }
        return r;
    };
    uint64_t steps = 0;
    ASSERT_EQ(attempt(-1, steps), FatResult::Ok);
    ASSERT_GT(steps, 4u);  // entry, data, both FATs, entry again
    for (int failing = 0; failing < static_cast<int>(steps); ++failing) {
        uint64_t ignored = 0;
        EXPECT_EQ(attempt(failing, ignored), FatResult::IoError) << "failing write " << failing;
    }
}

// A write that reaches the first FAT but not the second: the next change writes the FAT whole
// into both copies, also the sectors it does not itself change.
TEST(FatVolumeFailures, TheNextChangeMakesTheFatCopiesEqualAgain) {
    if (!haveTools()) GTEST_SKIP() << "dosfstools, sfdisk or mtools missing";
    const ImageSpec spec{16384, 63, 16, 1, 512, "Fat16"};
    FatImage image;
    ASSERT_TRUE(image.create(spec));
    ASSERT_TRUE(image.addFile("OLD.BIN", pattern(3000, 1)));
    auto watched = std::make_shared<WatchedStorage>(image.storage());
    FatVolume volume(watched, spec.keySectors);
    ASSERT_EQ(volume.mount(), FatResult::Ok);
    machine::fat::FatLayout layout;
    ASSERT_EQ(volume.layout(layout), FatResult::Ok);
    // 300 clusters: the FAT's first two sectors change; the second FAT's first write fails.
    watched->failWriteAt(layout.volumeStart + layout.firstFatSector + layout.fatSectors);
    EXPECT_EQ(writeFile(volume, "NEW.BIN", pattern(300 * 512, 2)), FatResult::IoError);
    // This file's clusters lie in the FAT's second sector only.
    ASSERT_EQ(writeFile(volume, "LATER.BIN", pattern(100, 3)), FatResult::Ok);
    int exitCode = 0;
    for (const std::string& line : image.fsckRemarks(exitCode)) {
        EXPECT_EQ(line.rfind("Reclaimed ", 0), 0u) << line;  // lost clusters, nothing else
    }
    EXPECT_EQ(image.fileBytes("OLD.BIN"), pattern(3000, 1));
    EXPECT_EQ(image.fileBytes("LATER.BIN"), pattern(100, 3));
}

// Threads writing their own files at once, while another asks for free space, status and label.
TEST(FatVolumeFailures, ConcurrentCallersGetWholeFiles) {
    if (!haveTools()) GTEST_SKIP() << "dosfstools, sfdisk or mtools missing";
    FatImage image;
    ASSERT_TRUE(image.create({65536, 63, 16, 4, 512, "Fat16"}));
    auto volume = image.mount();
    ASSERT_TRUE(volume->isMounted());
    constexpr int kWriters = 4;
    std::vector<std::thread> threads;
    std::vector<FatResult> results(kWriters, FatResult::Ok);
    for (int t = 0; t < kWriters; ++t) {
        threads.emplace_back([&, t] {
            results[t] =
                writeFile(*volume, "T" + std::to_string(t) + ".BIN", pattern(60000 + t * 777, t),
                          {100 + static_cast<size_t>(t) * 37, 1500, 997});
        });
    }
    std::atomic<bool> done{false};
    std::thread reader([&] {
        while (!done) {
            uint64_t free = 0;
            std::string label;
            FileStatus status;
            EXPECT_EQ(volume->freeBytes(free), FatResult::Ok);
            EXPECT_EQ(volume->label(label), FatResult::Ok);
            volume->status("T0.BIN", status);
        }
    });
    for (auto& t : threads) t.join();
    done = true;
    reader.join();
    for (int t = 0; t < kWriters; ++t) {
        EXPECT_EQ(results[t], FatResult::Ok);
        EXPECT_EQ(image.fileBytes("T" + std::to_string(t) + ".BIN"), pattern(60000 + t * 777, t));
    }
    ASSERT_TRUE(image.fsck());
}
