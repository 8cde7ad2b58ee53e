// The process-wide UI description and the document the program carries.
#include <gtest/gtest.h>

#include "TestResource.h"
#include "os/DebugOutput.h"
#include "toollib/ToolLibVersion.h"
#include "toollib/UIDocument.h"

using namespace toollib;

namespace {

constexpr int kBroken = 9301;

class UIDocumentTest : public ::testing::Test {
protected:
    // An unclosed document registered once for the suite, under an id of its own so this entry is
    // the one found.
    static void SetUpTestSuite() { testres::add("#23", kBroken, 0, "<UserData><General>"); }
    // Releasing before and after each test makes each start without a parser or a document.
    void SetUp() override { ReleaseUIDocument(); }
    void TearDown() override { ReleaseUIDocument(); }

    static int intKey(const CUTXMLPropertiesReader& r, const char* key) {
        // An absent key leaves this value, which the rows below use to mean absent.
        int v = -12345;
        r.GetInt(key, v);
        return v;
    }
    static std::string textKey(const CUTXMLPropertiesReader& r, const char* key) {
        // Likewise a marker that shows an absent text key.
        std::string v = "<absent>";
        r.GetString(key, v);
        return v;
    }
};

}  // namespace

TEST_F(UIDocumentTest, LookupsBeforeALoadFindNothingAndSayNothing) {
    os::DebugOutputCapture capture;
    EXPECT_FALSE(IsUIDocumentAvailable());
    // Loading fails until GetUIDocument has created the parser.
    EXPECT_FALSE(LoadUIDocument(kUIDocumentResourceId));  // no parser yet
    EXPECT_FALSE(GetElementByID(102).IsValid());
    EXPECT_FALSE(GetElementByName("General").IsValid());
    ASSERT_NE(GetUIDocument(), nullptr);
    // Getting the document makes it available, but lookups stay empty until a load succeeds.
    EXPECT_TRUE(IsUIDocumentAvailable());
    EXPECT_FALSE(GetElementByID(102).IsValid());
    EXPECT_FALSE(GetChildByID(CUTXMLPropertiesReader{}, 1000).IsValid());
    // None of these calls writes debug output.
    EXPECT_EQ(capture.text(), "");
}

TEST_F(UIDocumentTest, AFailedLoadLeavesEveryLookupEmpty) {
    GetUIDocument();
    ASSERT_TRUE(LoadUIDocument(kUIDocumentResourceId));
    // A reader taken while the good document is loaded; after the failed load, child lookups under
    // it must find nothing.
    const CUTXMLPropertiesReader main = GetElementByID(102);
    os::DebugOutputCapture capture;
    EXPECT_FALSE(LoadUIDocument(kBroken));
    // A failed load writes this message to debug output.
    EXPECT_NE(capture.text().find("ERROR ResLoad - XML Document FAILED to load!"), std::string::npos);
    EXPECT_FALSE(GetElementByID(102).IsValid());
    EXPECT_FALSE(GetChildByID(main, 1000).IsValid());
    EXPECT_FALSE(GetElementByName("General").IsValid());
}

TEST_F(UIDocumentTest, TheCarriedDocumentFindsDialogsAndTheirControls) {
    GetUIDocument();
    ASSERT_TRUE(LoadUIDocument(kUIDocumentResourceId));

    const CUTXMLPropertiesReader main = GetElementByID(102);
    EXPECT_EQ(intKey(main, "TxtID"), 46);
    EXPECT_EQ(intKey(main, "Width"), 270);
    EXPECT_EQ(intKey(main, "Height"), 400);

    // Below 102, 1000 is the Start button; over the whole document it is the same element,
    // not the message box's label of that id further down.
    const CUTXMLPropertiesReader start = GetChildByID(main, 1000);
    EXPECT_EQ(intKey(start, "TxtID"), 7);
    EXPECT_EQ(textKey(start, "AlignFlags"), "L,C");
    // The lookup over the whole document finds the Start button first, not the message box's label
    // of the same id.
    EXPECT_EQ(intKey(GetElementByID(1000), "TxtID"), 7);
    // The message box is carried: found by name, its label found below it.
    const CUTXMLPropertiesReader box = GetElementByName("MessageBox");
    EXPECT_EQ(intKey(box, "ID"), 7000);
    // Children are looked up below the given element, so 1000 under the box is its own label.
    EXPECT_EQ(textKey(GetChildByID(box, 1000), "Font"), "MS Sans Serif,-11,0,0,0");

    const CUTXMLPropertiesReader about = GetElementByID(104);
    EXPECT_EQ(intKey(about, "TxtID"), 57);
    EXPECT_EQ(textKey(about, "RGBBack"), "<absent>");
    EXPECT_EQ(intKey(GetChildByID(about, 1011), "RefCtrlID"), 1010);
    // A child lookup only searches below the given element.
    EXPECT_FALSE(GetChildByID(about, 1000).IsValid());  // not one of the About box's controls
}

TEST_F(UIDocumentTest, TheCarriedDocumentHoldsEveryControlOfBothDialogs) {
    GetUIDocument();
    ASSERT_TRUE(LoadUIDocument(kUIDocumentResourceId));
    const struct {
        int dialog, id, txtId, posType;
        const char* flags;
        int top, right, left, bottom;
    } rows[] = {
        // dialog, id, TxtID, PosType, flags, TopDiff, RightDiff, LeftDiff, BotmDiff (absent: -12345)
        {104, 1, 1, 2, "R,B", -12345, 10, -12345, 10},
        {104, 1010, 24, 2, "R,L,T", 10, 0, 40, -12345},
        {104, 1011, 56, 3, "B,L", 8, -12345, -12345, -12345},
        {104, 1012, -12345, 3, "B,R", 8, -12345, -12345, -12345},
        {104, 1008, -12345, 3, "B,R", 34, -12345, -12345, -12345},
        {104, 1009, 16, 3, "B,L", 34, -12345, -12345, -12345},
        {102, 2, 8, 2, "R,B", -12345, 10, -12345, 10},
        {102, 1000, 7, 3, "L,C", -12345, 10, -12345, -12345},
        {102, 1006, 36, 2, "R,L,T", 225, 12, 23, -12345},
        {102, 1007, 37, 2, "R,L,T", 250, 12, 23, -12345},
        {102, 1016, -12345, 2, "R,L,T", 296, 10, 10, -12345},
        {102, 1001, 15, 2, "R,L,T", 13, 10, 10, -12345},
        {102, 1020, -12345, 2, "L", 13, 10, 180, -12345},
        {102, 1002, 14, 2, "R,L,T", 57, 10, 10, -12345},
        {102, 1003, 64, 2, "R,L,T", 106, 10, 10, -12345},
        {102, 1005, 35, 2, "R,L,T", 159, 10, 10, -12345},
        {102, 1015, 65, 2, "R,L,T", 207, 10, 10, -12345},
        {102, 1018, -12345, 2, "R,L,T", 33, 10, 10, -12345},
        {102, 1004, -12345, 2, "R,L,T", 180, 10, 10, -12345},
        {102, 1017, -12345, 2, "R,L,T", 80, 10, 10, -12345},
        {102, 1019, -12345, 2, "R,L,T", 128, 10, 10, -12345},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << "dialog " << r.dialog << " control " << r.id);
        // Each control is looked up below its own dialog.
        const CUTXMLPropertiesReader c = GetChildByID(GetElementByID(r.dialog), r.id);
        // ASSERT stops the test at the first missing control, before its keys are read.
        ASSERT_TRUE(c.IsValid());
        EXPECT_EQ(intKey(c, "TxtID"), r.txtId);
        EXPECT_EQ(intKey(c, "PosType"), r.posType);
        // PosType 3 controls carry AlignFlags; the others carry AnchorFlags.
        const std::string flags = r.posType == 3 ? textKey(c, "AlignFlags") : textKey(c, "AnchorFlags");
        EXPECT_EQ(flags, r.flags);
        EXPECT_EQ(intKey(c, "TopDiff"), r.top);
        EXPECT_EQ(intKey(c, "RightDiff"), r.right);
        EXPECT_EQ(intKey(c, "LeftDiff"), r.left);
        EXPECT_EQ(intKey(c, "BotmDiff"), r.bottom);
    }
    // The control 1020 is carried hidden.
    EXPECT_EQ(intKey(GetChildByID(GetElementByID(102), 1020), "Show"), 0);
    // The labels' colour keys are empty, so absent.
    EXPECT_EQ(textKey(GetChildByID(GetElementByID(102), 1001), "RGBTxt"), "<absent>");
}

TEST_F(UIDocumentTest, TheGeneralSettings) {
    GetUIDocument();
    ASSERT_TRUE(LoadUIDocument(kUIDocumentResourceId));
    const CUTXMLPropertiesReader general = GetElementByName("General");
    EXPECT_EQ(textKey(general, "AllowedVen"), "Qor");
    EXPECT_EQ(textKey(general, "AllowedProd"), "Datakite");
    EXPECT_EQ(textKey(general, "DefaultLabel"), "<absent>");
    int show = 0;
    // GetBool answers 1 when it finds the key and sets the value.
    EXPECT_EQ(general.GetBool("ShowMenu", show), 1);
    EXPECT_EQ(show, 1);
}

TEST(ToolLibVersion, IsOneZeroZeroFive) {
    EXPECT_STREQ(TOOLLIBGetVersion(), "1.0.0.5");
    // EXPECT_EQ compares the pointers, so both calls return the same buffer.
    EXPECT_EQ(TOOLLIBGetVersion(), TOOLLIBGetVersion());  // formatted once
}
