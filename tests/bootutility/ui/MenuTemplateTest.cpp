// Menu resources: the carried menu 130 and the text form's refusals.
#include <gtest/gtest.h>

#include "bootutility/ui/MenuTemplate.h"

using namespace bootutility::ui;

namespace {

TEST(MenuTemplateTest, TheCarriedMenuHasLanguageAndHelp) {
    // LoadMenuTemplate gives an empty result for an id that has no menu, as 131 shows below.
    const auto menu = LoadMenuTemplate(130);
    ASSERT_TRUE(menu);
    ASSERT_EQ(menu->size(), 2u);
    EXPECT_EQ((*menu)[0].text, "Language");
    ASSERT_EQ((*menu)[0].items.size(), 1u);
    EXPECT_EQ((*menu)[0].items[0].text, "dummy");
    EXPECT_EQ((*menu)[1].text, "Help");
    ASSERT_EQ((*menu)[1].items.size(), 1u);
    EXPECT_EQ((*menu)[1].items[0].id, 1066);
    EXPECT_EQ((*menu)[1].items[0].text, "About...");
    EXPECT_FALSE(LoadMenuTemplate(131));
}

TEST(MenuTemplateTest, MalformedTextIsNoMenu) {
    // A text of only comments and blank lines is a valid menu with no drop-downs.
    EXPECT_TRUE(ParseMenuTemplate("# only a comment\n\n"));
    // CRLF line ends and tab indents are accepted, ids go up to 65535, and item text may be empty.
    const auto ok = ParseMenuTemplate("popup \"A b\"\r\n  item 7 \"x y\"\n\titem 65535 \"\"\n");
    ASSERT_TRUE(ok);
    ASSERT_EQ(ok->size(), 1u);
    EXPECT_EQ((*ok)[0].items.size(), 2u);
    EXPECT_EQ((*ok)[0].items[1].id, 65535);
    // Rejected: an item before any popup, an unquoted title, an id that is not a number, out of
    // range or negative, an unclosed quote, missing text, trailing words, an unknown keyword, and
    // a quote inside the text.
    for (const char* bad : {"item 1 \"before any popup\"", "popup Language",
                            "popup \"A\"\nitem x \"text\"", "popup \"A\"\nitem 70000 \"big\"",
                            "popup \"A\"\nitem -1 \"negative\"", "popup \"A\"\nitem 1 \"open",
                            "popup \"A\"\nitem 1", "popup \"A\" trailing", "menu \"A\"",
                            "popup \"A\"\nitem 1 \"a\"b\""}) {
        EXPECT_FALSE(ParseMenuTemplate(bad)) << bad;
    }
}

}  // namespace
