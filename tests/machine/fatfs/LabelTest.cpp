// The volume label as the platform sets it: upper case, code page 850, in the root directory's
// label entry and in the boot sector's label field; refused when a label may not hold it.
#include <gtest/gtest.h>

#include "FatImage.h"
#include "VolumeOps.h"
#include "machine/CodePage850.h"
#include "machine/fatfs/FatLayout.h"

using namespace fattest;
using machine::fat::FatLayout;

namespace {

struct LabelCase {
    const char* input;     // UTF-8
    const char* stored;    // the 11 bytes of the label entry, code page 850
    const char* readBack;  // as mtools shows it, UTF-8
};

class FatLabel : public ::testing::Test {
protected:
    void SetUp() override {
        if (!haveTools()) GTEST_SKIP() << "dosfstools, sfdisk or mtools missing";
    }
    void make(const std::string& mkfsExtra = "") {
        ASSERT_TRUE(image_.create({65536, 63, 16, 4, 512, "Fat16"}, mkfsExtra));
        volume_ = image_.mount();
        ASSERT_TRUE(volume_->isMounted());
        ASSERT_EQ(volume_->layout(layout_), FatResult::Ok);
    }
    std::string entryName(int slot) const {
        const Bytes b =
            image_.readAt((layout_.volumeStart + layout_.rootSector) * 512 + slot * 32, 11);
        return std::string(b.begin(), b.end());
    }
    std::string bootLabel() const {
        const Bytes b = image_.readAt(layout_.volumeStart * 512 + 0x2B, 11);
        return std::string(b.begin(), b.end());
    }
    std::string mtoolsLabel() const { return image_.mtools("mlabel -s").text; }

    FatImage image_;
    std::unique_ptr<FatVolume> volume_;
    FatLayout layout_;
};

}  // namespace

TEST_F(FatLabel, StoresUpperCaseCodePage850InEntryAndBootSector) {
    make();
    const LabelCase cases[] = {
        {"Zuzu", "ZUZU       ", "ZUZU"},
        {"my key  ", "MY KEY     ", "MY KEY"},
        {"ABCDEFGHIJK", "ABCDEFGHIJK", "ABCDEFGHIJK"},
        {"Grüne", "GR\x9ANE      ", "GRÜNE"},
        {"ÄÖÜäöüÄÖÜäö", "\x8E\x99\x9A\x8E\x99\x9A\x8E\x99\x9A\x8E\x99", "ÄÖÜÄÖÜÄÖÜÄÖ"},
        {"ıé&-!õ", "I\x90&-!\xE5     ", "IÉ&-!Õ"},
    };
    for (const LabelCase& c : cases) {
        ASSERT_EQ(volume_->setLabel(c.input), FatResult::Ok) << c.input;
        EXPECT_EQ(entryName(0), c.stored) << c.input;
        EXPECT_EQ(bootLabel(), c.stored) << c.input;
        std::string back;
        ASSERT_EQ(volume_->label(back), FatResult::Ok);
        EXPECT_EQ(back, c.readBack);
        EXPECT_EQ(mtoolsLabel().substr(0, mtoolsLabel().find_last_not_of(" \n") + 1),
                  std::string(" Volume label is ") + c.readBack);
        ASSERT_TRUE(image_.fsckWithNonAsciiLabel()) << c.input;
    }
    EXPECT_EQ(entryName(1)[0], '\0');  // replaced in place: still one entry
}

// Every character of code page 850 that a label may hold: fsck.fat accepts the label and mtools
// reads it back.
TEST_F(FatLabel, EveryCharacterALabelHoldsSatisfiesTheReferees) {
    make();
    std::string accepted;
    for (int b = 0x20; b <= 0xFF; ++b) {
        const std::string one =
            machine::cp850::toUtf8(std::string(1, static_cast<char>(b)));
        if (volume_->setLabel("A" + one) == FatResult::Ok) accepted += one;
    }
    // What is left out: the 16 characters no label holds, DEL, a leading blank, and lower-case
    // letters without an upper-case form (ß ÿ µ ƒ ª º); the other lower-case letters went in as
    // upper case.
    const std::string expectedRefusals = "\"*+,./:;<=>?[\\]|\x7F";
    size_t letters = 0;
    for (const char* c : {"ß", "ÿ", "µ", "ƒ", "ª", "º"}) {
        EXPECT_NE(volume_->setLabel(std::string("A") + c), FatResult::Ok) << c;
        ++letters;
    }
    size_t count = 0;
    for (size_t i = 0; i < accepted.size(); ++i)
        count += (static_cast<uint8_t>(accepted[i]) & 0xC0) != 0x80;
    EXPECT_EQ(count, 0xE0u - expectedRefusals.size() - letters);
    for (size_t start = 0; start < accepted.size();) {
        // Ten characters after a leading "A", cut at character boundaries.
        size_t end = start, chars = 0;
        while (end < accepted.size() && chars < 10) {
            ++end;
            while (end < accepted.size() && (static_cast<uint8_t>(accepted[end]) & 0xC0) == 0x80)
                ++end;
            ++chars;
        }
        const std::string label = "A" + accepted.substr(start, end - start);
        ASSERT_EQ(volume_->setLabel(label), FatResult::Ok) << label;
        std::string back;
        ASSERT_EQ(volume_->label(back), FatResult::Ok);
        const std::string shown = mtoolsLabel();
        EXPECT_EQ(shown.substr(0, shown.find_last_not_of(" \n") + 1), " Volume label is " + back);
        const bool ascii =
            std::all_of(label.begin(), label.end(), [](char c) { return (c & 0x80) == 0; });
        ASSERT_TRUE(ascii ? image_.fsck() : image_.fsckWithNonAsciiLabel()) << label;
        start = end;
    }
}

TEST_F(FatLabel, RefusesWhatALabelMayNotHoldAndKeepsTheOldOne) {
    make();
    ASSERT_EQ(volume_->setLabel("KEEP"), FatResult::Ok);
    std::vector<std::pair<std::string, FatResult>> refused = {
        {"ABCDEFGHIJKL", FatResult::LabelTooLong},
        {"ÄÖÜÄÖÜÄÖÜÄÖÜ", FatResult::LabelTooLong},
        {"€uro", FatResult::InvalidLabel},
        {"A\x01", FatResult::InvalidLabel},
        {"A\x7F", FatResult::InvalidLabel},
        {"A\xC3", FatResult::InvalidLabel},          // cut UTF-8
        {"A\xC0\x80", FatResult::InvalidLabel},      // overlong form
        {"A\xED\xA0\x80", FatResult::InvalidLabel},  // surrogate
        {"Straße", FatResult::InvalidLabel},         // ß has no upper case
        {" LEADING", FatResult::InvalidLabel},
        {"õla", FatResult::InvalidLabel},  // 0xE5 first marks a deleted entry
        {"Õ", FatResult::InvalidLabel},
    };
    for (const char c : std::string("\"*+,./:;<=>?[\\]|"))
        refused.push_back({std::string("A") + c, FatResult::InvalidLabel});
    for (const auto& [label, expected] : refused) {
        EXPECT_EQ(volume_->setLabel(label), expected) << label;
    }
    std::string back;
    ASSERT_EQ(volume_->label(back), FatResult::Ok);
    EXPECT_EQ(back, "KEEP");
    EXPECT_EQ(bootLabel(), "KEEP       ");
    ASSERT_TRUE(image_.fsck());
}

// A label made by mkfs.fat is replaced in place; an empty label deletes it and the boot sector
// says "NO NAME" again; a new label then takes the first free entry.
TEST_F(FatLabel, ReplacesRemovesAndCreatesTheEntry) {
    make("-n OLDLABEL");
    std::string back;
    ASSERT_EQ(volume_->label(back), FatResult::Ok);
    EXPECT_EQ(back, "OLDLABEL");
    ASSERT_EQ(writeFile(*volume_, "FIRST.TXT", pattern(10, 1)), FatResult::Ok);
    EXPECT_EQ(entryName(1), "FIRST   TXT");  // after the label entry

    ASSERT_EQ(volume_->setLabel("new"), FatResult::Ok);
    EXPECT_EQ(entryName(0), "NEW        ");
    EXPECT_EQ(bootLabel(), "NEW        ");
    ASSERT_TRUE(image_.fsck());

    ASSERT_EQ(volume_->setLabel(""), FatResult::Ok);
    ASSERT_EQ(volume_->label(back), FatResult::Ok);
    EXPECT_EQ(back, "");
    EXPECT_EQ(bootLabel(), "NO NAME    ");
    EXPECT_EQ(mtoolsLabel(), " Volume has no label\n");
    EXPECT_EQ(volume_->setLabel("   "), FatResult::Ok);  // nothing left to remove
    ASSERT_TRUE(image_.fsck());

    ASSERT_EQ(writeFile(*volume_, "SECOND.TXT", pattern(10, 2)), FatResult::Ok);  // takes entry 0
    ASSERT_EQ(volume_->setLabel("again"), FatResult::Ok);
    EXPECT_EQ(entryName(2), "AGAIN      ");
    EXPECT_EQ(image_.rootNames(), (std::vector<std::string>{"SECOND.TXT", "FIRST.TXT"}));
    ASSERT_TRUE(image_.fsck());
}

// A boot sector without the extended signature has no label field to write.
TEST_F(FatLabel, LeavesABootSectorWithoutLabelFieldAlone) {
    make();
    image_.writeAt(layout_.volumeStart * 512 + 0x26, {0x00});
    volume_ = image_.mount();
    const Bytes boot = image_.readAt(layout_.volumeStart * 512, 512);
    ASSERT_EQ(volume_->setLabel("ONLYENTRY"), FatResult::Ok);
    EXPECT_EQ(image_.readAt(layout_.volumeStart * 512, 512), boot);
    EXPECT_EQ(entryName(0), "ONLYENTRY  ");
}
