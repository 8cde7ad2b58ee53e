// The label a format leaves, on each of its paths, judged by fsck.fat and mtools: the start-up
// disk, the plain format on a bare key, and the plain format that reuses the key's records.
// Blanks at either end are dropped, and no label at all leaves no label entry.
#include "JobFixture.h"
#include "KeyImage.h"

#include <filesystem>

namespace jobtest {
namespace {

using namespace bootutility::job;

constexpr uint8_t kVolumeLabel = 0x08;

enum class Path { Bootable, Plain, PlainReusingRecords };

class LabelEntries : public JobTest, public ::testing::WithParamInterface<Path> {
protected:
    void SetUp() override {
        if (!haveFatTools()) GTEST_SKIP() << "fsck.fat and mtools are needed";
    }
    // Volume label entries in the root directory.
    size_t labelEntries() const {
        size_t n = 0;
        for (const RootEntry& e : KeyImage(folder / "key.img").rootEntries())
            n += (e.attributes & kVolumeLabel) != 0;
        return n;
    }
};

TEST_P(LabelEntries, FsckAcceptsEveryLabel) {
    struct Case {
        const char* typed;
        const char* stored;
    };
    const Case cases[] = {{"", ""},          {"   ", ""},          {" LEAD", "LEAD"},
                          {"TRAIL  ", "TRAIL"}, {"A B", "A B"}, {"ELEVEN CHAR", "ELEVEN CHAR"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.typed + "\"");
        TearDown();
        std::filesystem::remove(folder / "key.img");  // a bare key each time
        start(Family::WinXP, keySettings(65536));
        target.clear();
        if (GetParam() == Path::PlainReusingRecords) {
            run(false, "FIRST");  // records the second format finds and keeps
            key->makeNotReady(0);
            target.clear();
        }
        run(GetParam() == Path::Bootable, c.typed);
        ASSERT_EQ(target.finals(), (std::vector<Posted>{{kReportDone, 0, 0, 0}}));
        const KeyImage image(folder / "key.img");
        EXPECT_TRUE(image.fsckAccepts(c.stored));
        EXPECT_EQ(image.mtoolsLabel(), c.stored);
        EXPECT_EQ(labelEntries(), *c.stored == '\0' ? 0u : 1u);
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, LabelEntries,
                         ::testing::Values(Path::Bootable, Path::Plain, Path::PlainReusingRecords),
                         [](const auto& info) {
                             switch (info.param) {
                                 case Path::Bootable: return "Bootable";
                                 case Path::Plain: return "Plain";
                                 default: return "PlainReusingRecords";
                             }
                         });

}  // namespace
}  // namespace jobtest
