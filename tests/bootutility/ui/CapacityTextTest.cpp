// The capacity field's byte-size text.
#include <gtest/gtest.h>

#include "bootutility/ui/CapacityText.h"
#include "toollib/LangString.h"

using namespace bootutility::ui;

namespace {

TEST(CapacityTextTest, ShortByteSizeRules) {
    constexpr uint64_t KiB = 1024, MiB = KiB * 1024, GiB = MiB * 1024;
    const std::pair<uint64_t, const char*> cases[] = {
        {0, "0 bytes"},
        {1, "1 bytes"},
        {1023, "1023 bytes"},
        {1024, "1.00 KB"},
        {1536, "1.50 KB"},
        {2047, "1.99 KB"},        // truncated, never rounded up
        {10 * KiB - 1, "9.99 KB"},
        {10 * KiB, "10.0 KB"},
        {100 * KiB - 1, "99.9 KB"},
        {100 * KiB, "100 KB"},
        {999 * KiB + 1023, "999 KB"},
        {1000 * KiB, "0.97 MB"},  // a fourth digit moves to the next unit
        {MiB - 1, "0.99 MB"},
        {MiB, "1.00 MB"},
        {245 * MiB + 700 * KiB, "245 MB"},
        {256 * MiB, "256 MB"},
        {256 * MiB - 512, "255 MB"},
        {1000 * MiB, "0.97 GB"},
        {GiB, "1.00 GB"},
        {3 * GiB + GiB / 2, "3.50 GB"},
        {999 * GiB, "999 GB"},
        {1024 * GiB, "1.00 TB"},
        {UINT64_MAX, "15.9 EB"},  // the largest size there is: no overflow
    };
    // Streaming bytes after the check names the failing size in the message.
    for (const auto& [bytes, text] : cases) EXPECT_EQ(FormatByteSize(bytes), text) << bytes;
}

TEST(CapacityTextTest, AnUnknownSizeReadsUnknown) {
    // The unknown-size text depends on the current language, while a known size reads the same in
    // either.
    toollib::SetCurrentLanguage(1033);
    EXPECT_EQ(CapacityText(std::nullopt), "Unknown ");
    EXPECT_EQ(CapacityText(1536), "1.50 KB");
    toollib::SetCurrentLanguage(1031);
    EXPECT_EQ(CapacityText(std::nullopt), "Unbekannt ");
    // Setting the language back keeps German out of later tests.
    toollib::SetCurrentLanguage(0);
}

}  // namespace
