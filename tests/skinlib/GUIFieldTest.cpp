// The skinned edit and drop-down list: their colours follow the skin, items go where they are
// asked to (the QApplication comes from GUIDialogTest.cpp's environment).
#include <gtest/gtest.h>

#include "skinlib/GUIComboBox.h"
#include "skinlib/GUIEdit.h"

using namespace skinlib;

namespace {

TEST(GUIFieldTest, TheEditsColoursFollowTheSkin) {
    CGUIEdit edit;
    EXPECT_EQ(edit.palette().color(QPalette::Base), QColor(255, 255, 255)) << "window colour";
    EXPECT_EQ(edit.palette().color(QPalette::Text), QColor(0, 0, 0)) << "button text colour";
    EXPECT_EQ(edit.SetBackColor(toollib::UTMakeRGB(1, 2, 3)), kSysWindow);
    edit.SetTextColor(toollib::UTMakeRGB(4, 5, 6));
    EXPECT_EQ(edit.palette().color(QPalette::Base), QColor(1, 2, 3));
    EXPECT_EQ(edit.palette().color(QPalette::Text), QColor(4, 5, 6));
    edit.SetBackColor(kNoColour);  // a malformed description value: the class default
    EXPECT_EQ(edit.palette().color(QPalette::Base), QColor(255, 255, 255));

    edit.SetText("K\xC3\xA4se");
    EXPECT_EQ(edit.GetText(), "K\xC3\xA4se");
    EXPECT_EQ(edit.text().size(), 4);
}

// Read only, an edit wears the colours the skin gives it, each on its own; a colour the skin
// does not give is the platform's read-only look: the dialog's face, the window text colour.
TEST(GUIFieldTest, AReadOnlyEditWearsTheSkinsColoursWhereGiven) {
    const QColor face(212, 208, 200), windowText(0, 0, 0);
    const QColor back(1, 2, 3), text(4, 5, 6);
    struct Case {
        const char* what;
        bool giveBack, giveText;
        QColor base, foreground;
    };
    for (const Case& c : {Case{"none given", false, false, face, windowText},
                          Case{"both given", true, true, back, text},
                          Case{"back only", true, false, back, windowText},
                          Case{"text only", false, true, face, text}}) {
        SCOPED_TRACE(c.what);
        for (bool colouredFirst : {true, false}) {
            CGUIEdit edit;
            if (!colouredFirst) edit.SetReadOnly(true);
            if (c.giveBack) edit.SetBackColor(toollib::UTMakeRGB(1, 2, 3));
            if (c.giveText) edit.SetTextColor(toollib::UTMakeRGB(4, 5, 6));
            if (colouredFirst) edit.SetReadOnly(true);
            EXPECT_TRUE(edit.isReadOnly());
            EXPECT_EQ(edit.palette().color(QPalette::Base), c.base);
            EXPECT_EQ(edit.palette().color(QPalette::Text), c.foreground);
        }
    }
    CGUIEdit edit;
    edit.SetBackColor(toollib::UTMakeRGB(1, 2, 3));
    edit.SetBackColor(kNoColour);  // taken back: the read-only look again
    edit.SetReadOnly(true);
    EXPECT_EQ(edit.palette().color(QPalette::Base), face);
    edit.SetReadOnly(false);
    EXPECT_EQ(edit.palette().color(QPalette::Base), QColor(255, 255, 255)) << "editable default";
}

TEST(GUIFieldTest, ComboItemsAreAppendedOrInserted) {
    CGUIComboBox combo;
    EXPECT_FALSE(combo.isEditable());
    EXPECT_EQ(combo.AddItem("FAT"), 0);
    EXPECT_EQ(combo.AddItem("last", -1), 1);
    EXPECT_EQ(combo.AddItem("first", 0), 0);
    EXPECT_EQ(combo.InsertItem(99, "beyond the end", 0, 0, 0, 42), 3);
    EXPECT_EQ(combo.InsertItem(-2, "refused", 0, 0, 0, 0), -1);
    ASSERT_EQ(combo.count(), 4);
    EXPECT_EQ(combo.itemText(0), "first");
    EXPECT_EQ(combo.itemText(1), "FAT");
    EXPECT_EQ(combo.itemText(2), "last");
    EXPECT_EQ(combo.itemData(3).toLongLong(), 42);
    EXPECT_FALSE(combo.itemData(1).isValid()) << "no data given, none kept";

    combo.SetBackColor(toollib::UTMakeRGB(7, 8, 9));
    EXPECT_EQ(combo.palette().color(QPalette::Base), QColor(7, 8, 9));
}

}  // namespace
