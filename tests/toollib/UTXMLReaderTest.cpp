// The reader's rules on a small document of our own: first match, trimmed text content, and
// "not found" (output untouched) for anything absent or empty.
#include <gtest/gtest.h>

#include "TestResource.h"
#include "os/DebugOutput.h"
#include "toollib/UTXMLParser.h"

using namespace toollib;

namespace {

// The type number passed to ResLoad; the fixture is registered under the name "#23".
constexpr int kType = 23;
constexpr int kFixture = 9101;

// Each element exercises one rule. Indented holds only whitespace, Empty and EmptyPair hold
// nothing, and Twice occurs twice. Mixed splits its text around a child, Wide exceeds an int, and
// Entity needs decoding.
const char* const kDocument = R"(<?xml version="1.0"?>
<Root>
  <Item>
    <ID>5</ID>
    <Indented>
        </Indented>
    <Empty />
    <EmptyPair></EmptyPair>
    <Zero>0</Zero>
    <Padded>   12px  </Padded>
    <Units>px</Units>
    <Word>no</Word>
    <Twice>first</Twice>
    <Twice>second</Twice>
    <Colour>255,0</Colour>
    <Mixed>a<b>b</b>c</Mixed>
    <Wide>-99999999999</Wide>
    <Entity>&lt;&amp;&gt;</Entity>
  </Item>
</Root>)";

class UTXMLReader : public ::testing::Test {
protected:
    static void SetUpTestSuite() { testres::add("#23", kFixture, 0, kDocument); }
    // Every test gets a freshly initialised parser and a reader on the <Item> whose ID is 5. A
    // failed ASSERT here stops the test body from running.
    void SetUp() override {
        ASSERT_TRUE(parser.Init());
        ASSERT_TRUE(parser.ResLoad(kType, kFixture));
        item = parser.FindByID(5);
        ASSERT_TRUE(item.IsValid());
    }
    CUTXMLParser parser;
    CUTXMLPropertiesReader item;
};

}  // namespace

TEST_F(UTXMLReader, AbsentAndEmptyKeysAreNotFoundAndLeaveTheOutput) {
    // Indented trims to an empty value, so it counts as absent in the same way as Empty and
    // EmptyPair.
    for (const char* key : {"Missing", "Indented", "Empty", "EmptyPair"}) {
        std::string s = "kept";
        int i = 77;
        long l = 78;
        uint32_t c = 79;
        // On a miss every getter returns 0 and leaves its output untouched, so a caller can
        // preload a default value.
        EXPECT_EQ(item.GetString(key, s), 0) << key;
        EXPECT_EQ(item.GetBool(key, i), 0) << key;
        EXPECT_EQ(item.GetInt(key, i), 0) << key;
        EXPECT_EQ(item.GetLong(key, l), 0) << key;
        EXPECT_EQ(item.GetRGB(key, c), 0) << key;
        EXPECT_EQ(s, "kept");
        EXPECT_EQ(i, 77);
        EXPECT_EQ(l, 78);
        EXPECT_EQ(c, 79u);
    }
}

TEST_F(UTXMLReader, AnEmptyReaderFindsNothing) {
    const CUTXMLPropertiesReader empty;
    EXPECT_FALSE(empty.IsValid());
    std::string s = "kept";
    int i = 3;
    EXPECT_EQ(empty.GetString("ID", s), 0);
    EXPECT_EQ(empty.GetInt("ID", i), 0);
    EXPECT_EQ(s, "kept");
    EXPECT_EQ(i, 3);
    // An empty reader given as the parent yields an empty result, even though the document holds
    // both ID 5 and Zero.
    EXPECT_FALSE(parser.FindByID(5, &empty).IsValid());
    EXPECT_FALSE(parser.FindByName("Zero", &empty).IsValid());
}

TEST_F(UTXMLReader, ValuesAreTrimmedFirstMatchesConverted) {
    int i = -1;
    // Getters return 1 whenever the key is found, whatever value the conversion then gives.
    EXPECT_EQ(item.GetInt("Zero", i), 1);
    EXPECT_EQ(i, 0);
    EXPECT_EQ(item.GetInt("Padded", i), 1);
    EXPECT_EQ(i, 12);
    EXPECT_EQ(item.GetInt("Units", i), 1);  // found, no digits: 0
    EXPECT_EQ(i, 0);
    // "no" reads as true, because only a leading '0' makes a boolean false.
    EXPECT_EQ(item.GetBool("Word", i), 1);
    EXPECT_EQ(i, 1);
    EXPECT_EQ(item.GetBool("Zero", i), 1);
    EXPECT_EQ(i, 0);

    std::string s;
    EXPECT_EQ(item.GetString("Padded", s), 1);
    EXPECT_EQ(s, "12px");
    // Of the two Twice elements, the first in document order wins.
    EXPECT_EQ(item.GetString("Twice", s), 1);
    EXPECT_EQ(s, "first");
    EXPECT_EQ(item.GetString("Mixed", s), 1);  // the text of the element and its descendants
    EXPECT_EQ(s, "abc");
    EXPECT_EQ(item.GetString("Entity", s), 1);
    // Entities are decoded before the value is returned.
    EXPECT_EQ(s, "<&>");

    uint32_t c = 0;
    EXPECT_EQ(item.GetRGB("Colour", c), 1);  // malformed, still found
    // The key counts as found, but the colour is the all-ones value that UTParseRGB gives for a
    // text with only two parts.
    EXPECT_EQ(c, 0xFFFFFFFFu);

    long l = 0;
    EXPECT_EQ(item.GetLong("Wide", l), 1);
    // GetLong keeps the eleven-digit value that GetInt would saturate. This expectation holds only
    // where long is wider than 32 bits.
    EXPECT_EQ(l, -99999999999L);
}

TEST_F(UTXMLReader, CopiesShareTheElement) {
    CUTXMLPropertiesReader copy = item;
    CUTXMLPropertiesReader other;
    other.CopyFrom(item);
    // Release empties only this reader. The copy and the CopyFrom target still reach the element
    // afterwards.
    item.Release();
    EXPECT_FALSE(item.IsValid());
    int i = 0;
    EXPECT_EQ(copy.GetInt("ID", i), 1);
    EXPECT_EQ(i, 5);
    EXPECT_EQ(other.GetInt("Zero", i), 1);
    EXPECT_EQ(i, 0);
}

TEST_F(UTXMLReader, AKeyThatIsNoNameIsReportedNotThrown) {
    os::DebugOutputCapture capture;
    std::string s = "kept";
    // "[[" is not a valid element name. The lookup fails and is logged instead of throwing, and
    // the output keeps its value.
    EXPECT_EQ(item.GetString("[[", s), 0);
    EXPECT_EQ(s, "kept");
    EXPECT_FALSE(parser.FindByName("!bad").IsValid());
    // The message carries its own line end before the closing blank and "\r\n".
    const std::string text = capture.text();
    const std::string reader = "src/toollib/UTXMLPropertiesReader.cpp(";
    const std::string parserFile = "src/toollib/UTXMLParser.cpp(";
    ASSERT_EQ(text.rfind(reader, 0), 0u) << text;
    // The reader's line comes first and the parser's follows, and both carry the same message.
    const size_t second = text.find(parserFile);
    ASSERT_NE(second, std::string::npos) << text;
    for (const std::string& line : {text.substr(0, second), text.substr(second)}) {
        EXPECT_NE(line.find(") : ERROR Com Exception\n \r\n"), std::string::npos) << line;
    }
}
