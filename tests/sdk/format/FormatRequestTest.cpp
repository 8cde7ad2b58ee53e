// The format request: its initial values and the plain setters.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "sdk/format/FormatRequest.h"

namespace {

// Copies exactly 11 bytes from the label pointer into a string, so embedded and trailing zero
// bytes take part in the comparisons below.
std::string labelBytes(const sdk::FormatRequest& r) {
    return std::string(reinterpret_cast<const char*>(r.GetLabel()), 11);
}

TEST(FormatRequest, InitialValues) {
    const sdk::FormatRequest r;
    EXPECT_EQ(r.Kind(), 1);
    EXPECT_EQ(r.HasCustomMbr(), 0);
    EXPECT_EQ(r.HasCustomBootSector(), 0);
    EXPECT_EQ(r.GetReuseLayout(), 1);
    EXPECT_EQ(r.GetActivePartition(), 1);
    EXPECT_EQ(labelBytes(r), std::string(11, '\0'));
    EXPECT_EQ(r.GetWriteLabelEntry(), 1);
    EXPECT_EQ(r.HasCustomGeometry(), 0);
}

// Each run first fills the label with 'X' and clears the entry flag, so a pass shows that SetLabel
// rewrites all 11 bytes and sets the flag back to 1.
TEST(FormatRequest, SetLabelCutsPadsAndAsksForTheEntry) {
    struct Case {
        std::string text;
        std::string stored;
    };
    // The cases cover a 14-character text cut to its first 11, a short text padded with zeros, an
    // empty text giving 11 zeros, and a text with an embedded zero byte that stops at that zero.
    const Case cases[] = {
        {"ABCDEFGHIJKLMN", "ABCDEFGHIJK"},
        {"AB", std::string("AB") + std::string(9, '\0')},
        {"", std::string(11, '\0')},
        {std::string("AB\0CD", 5), std::string("AB") + std::string(9, '\0')},
    };
    for (const Case& c : cases) {
        sdk::FormatRequest r;
        r.SetLabel("XXXXXXXXXXX");
        r.SetWriteLabelEntry(0);
        r.SetLabel(c.text);
        EXPECT_EQ(labelBytes(r), c.stored) << c.text;
        EXPECT_EQ(r.GetWriteLabelEntry(), 1) << c.text;
    }
}

TEST(FormatRequest, SettersStoreWhatTheyAreGiven) {
    sdk::FormatRequest r;
    uint8_t sector[512];
    // i * 7 is truncated to 8 bits (for example, i = 40 gives 280 - 256 = 24), so the sector holds
    // varied bytes and a partial copy would not compare equal.
    for (int i = 0; i < 512; ++i) sector[i] = static_cast<uint8_t>(i * 7);
    r.SetBootSector(sector);
    EXPECT_EQ(r.HasCustomBootSector(), 1);
    EXPECT_EQ(std::memcmp(r.GetCustomBootSector(), sector, 512), 0);

    r.SetGeometry(6, 32);
    uint8_t heads = 0;
    uint16_t perTrack = 0;
    r.GetGeometry(heads, perTrack);
    EXPECT_EQ(r.HasCustomGeometry(), 1);
    EXPECT_EQ(heads, 6);
    EXPECT_EQ(perTrack, 32);

    r.SetReuseLayout(0);
    r.SetActivePartition(0);
    EXPECT_EQ(r.GetReuseLayout(), 0);
    EXPECT_EQ(r.GetActivePartition(), 0);
}

}  // namespace
