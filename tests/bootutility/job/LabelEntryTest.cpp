// The label a format leaves, on each of its paths, judged by fsck.fat and mtools: the start-up
// disk, the plain format on a bare key, and the plain format that reuses the key's records.
// Blanks at either end are dropped, and no label at all leaves no label entry.
#include "JobFixture.h"
#include "common/CaseName.h"
#include "KeyImage.h"

#include <string>
#include <tuple>

namespace jobtest {
namespace {

using namespace bootutility::job;

constexpr uint8_t kVolumeLabel = 0x08;

enum class Path { Bootable, Plain, PlainReusingRecords };

// What is typed, and what the volume's label entry holds afterwards.
struct LabelCase {
    friend void PrintTo(const LabelCase& c, std::ostream* out) { zdtest::printCase(c, out); }
    const char* name;
    const char* typed;
    const char* stored;
};

const LabelCase kLabels[] = {
    {"Empty", "", ""},           {"Blanks", "   ", ""},  {"Leading", " LEAD", "LEAD"},
    {"Trailing", "TRAIL  ", "TRAIL"}, {"Inner", "A B", "A B"},
    {"ElevenCharacters", "ELEVEN CHAR", "ELEVEN CHAR"},
};

class LabelEntries : public JobTest,
                     public ::testing::WithParamInterface<std::tuple<Path, LabelCase>> {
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
    const auto& [path, label] = GetParam();
    SCOPED_TRACE(std::string("\"") + label.typed + "\"");
    start(Family::WinXP, keySettings(65536));  // a bare key
    if (path == Path::PlainReusingRecords) {
        run(false, "FIRST");  // records the second format finds and keeps
        key->makeNotReady(0);
        target.clear();
    }
    run(path == Path::Bootable, label.typed);
    ASSERT_EQ(target.finals(), (std::vector<Posted>{{kReportDone, 0, 0, 0}}));
    const KeyImage image(folder / "key.img");
    EXPECT_TRUE(image.fsckAccepts(label.stored));
    EXPECT_EQ(image.mtoolsLabel(), label.stored);
    EXPECT_EQ(labelEntries(), *label.stored == '\0' ? 0u : 1u);
}

std::string pathName(Path path) {
    switch (path) {
        case Path::Bootable: return "Bootable";
        case Path::Plain: return "Plain";
        default: return "PlainReusingRecords";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Paths, LabelEntries,
    ::testing::Combine(::testing::Values(Path::Bootable, Path::Plain, Path::PlainReusingRecords),
                       ::testing::ValuesIn(kLabels)),
    [](const ::testing::TestParamInfo<std::tuple<Path, LabelCase>>& info) {
        return pathName(std::get<0>(info.param)) + "_" + std::get<1>(info.param).name;
    });

}  // namespace
}  // namespace jobtest
