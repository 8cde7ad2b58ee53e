// Loading the UI description: what a load failure reports, and that readers outlive reloads.
#include <gtest/gtest.h>

#include "TestResource.h"
#include "os/DebugOutput.h"
#include "toollib/UTXMLParser.h"

using namespace toollib;

namespace {

// These are fixture resource ids. All of them are registered under the type name "#23", and
// ResLoad asks for that type as the number 23.
constexpr int kFirst = 9201;
constexpr int kSecond = 9202;
constexpr int kMalformed = 9203;
constexpr int kTwoRoots = 9204;
constexpr int kNulInside = 9205;
constexpr int kNoRoot = 9206;

class UTXMLParserTest : public ::testing::Test {
protected:
    // Registration runs once for the suite, before any test, so every test sees the same six
    // documents.
    static void SetUpTestSuite() {
        testres::add("#23", kFirst, 0, "<A><X><ID>1</ID><V>first</V></X></A>");
        testres::add("#23", kSecond, 0, "<A><X><ID>1</ID><V>second</V></X></A>");
        // In the documents below, <X> is never closed, the next text has two roots and the
        // comment-only text has none. These are the three load failures that the
        // malformed-document test walks through.
        testres::add("#23", kMalformed, 0, "<A><X><ID>1</ID></A>");
        testres::add("#23", kTwoRoots, 0, "<A/><B/>");
        // The length 24 keeps the whole literal in the resource, inner NUL and trailing junk
        // included; a plain const char* would stop at the NUL.
        testres::add("#23", kNulInside, 0, std::string("<A><ID>3</ID></A>\0<junk", 24));
        testres::add("#23", kNoRoot, 0, "<!-- nothing -->");
    }

    // This returns "" when V is absent or the reader is empty, because the output starts empty and
    // GetString leaves it untouched on a miss.
    static std::string value(const CUTXMLPropertiesReader& r) {
        std::string v;
        r.GetString("V", v);
        return v;
    }
};

}  // namespace

TEST_F(UTXMLParserTest, LoadingBeforeInitIsRefusedWithTheDebugLine) {
    os::DebugOutputCapture capture;
    CUTXMLParser parser;
    // ResLoad on a parser that has not been through Init fails, and it writes the debug line
    // checked below.
    EXPECT_FALSE(parser.ResLoad(23, kFirst));
    const std::string text = capture.text();
    // rfind at position 0 checks that the output begins with the source path.
    EXPECT_EQ(text.rfind("src/toollib/UTXMLParser.cpp(", 0), 0u) << text;
    EXPECT_NE(text.find(") : ERROR CUTXMLParser::ResLoad need to init first! \r\n"), std::string::npos)
        << text;
}

TEST_F(UTXMLParserTest, AMalformedDocumentFailsWithTheDebugLineAndKeepsThePreviousTree) {
    CUTXMLParser parser;
    parser.Init();
    ASSERT_TRUE(parser.ResLoad(23, kFirst));
    // After each failed load, FindByID(1) must still yield "first", so a failed parse may neither
    // replace nor clear the loaded tree.
    for (int bad : {kMalformed, kTwoRoots, kNoRoot}) {
        os::DebugOutputCapture capture;
        EXPECT_FALSE(parser.ResLoad(23, bad)) << bad;
        const std::string text = capture.text();
        // file, "(", line, ") : ", "ERROR " + message, " ", "\r\n"
        const size_t open = text.find('(');
        const size_t close = text.find(") : ");
        ASSERT_NE(open, std::string::npos);
        ASSERT_NE(close, std::string::npos);
        EXPECT_EQ(text.substr(0, open), "src/toollib/UTXMLParser.cpp");
        // Only the line number's being positive is checked, so the test does not depend on where
        // the log call sits in the source.
        EXPECT_GT(std::stoi(text.substr(open + 1, close - open - 1)), 0);
        EXPECT_EQ(text.substr(close), ") : ERROR ResLoad - XML Document FAILED to load! \r\n");
        EXPECT_EQ(value(parser.FindByID(1)), "first") << bad;
    }
}

TEST_F(UTXMLParserTest, AMissingResourceFailsSilently) {
    os::DebugOutputCapture capture;
    CUTXMLParser parser;
    parser.Init();
    // Id 9299 is not registered, and type 2 does not match "#23". Unlike a malformed document,
    // neither miss writes a debug line.
    EXPECT_FALSE(parser.ResLoad(23, 9299));
    EXPECT_FALSE(parser.ResLoad(2, kFirst));  // the id exists, but not of that type
    EXPECT_EQ(capture.text(), "");
    EXPECT_FALSE(parser.FindByID(1).IsValid());
}

TEST_F(UTXMLParserTest, ReadersKeepTheirTreeAcrossReloadAndUnload) {
    CUTXMLParser parser;
    parser.Init();
    ASSERT_TRUE(parser.ResLoad(23, kFirst));
    // This reader is a copy that holds the first tree. The reload below replaces the parser's tree
    // but not this one.
    const CUTXMLPropertiesReader old = parser.FindByID(1);
    ASSERT_TRUE(parser.ResLoad(23, kSecond));
    EXPECT_EQ(value(parser.FindByID(1)), "second");
    EXPECT_EQ(value(old), "first");
    // After Unload the parser finds nothing, while the old reader still reads its own tree.
    EXPECT_TRUE(parser.Unload());
    EXPECT_FALSE(parser.FindByID(1).IsValid());
    EXPECT_EQ(value(old), "first");
    // A lookup below a reader of the old tree still works on that tree.
    EXPECT_TRUE(parser.FindByName("V", &old).IsValid());
}

TEST_F(UTXMLParserTest, TheTextEndsAtItsFirstNul) {
    CUTXMLParser parser;
    parser.Init();
    // The load succeeds because the text stops at the first NUL, which leaves only the well-formed
    // <A> document.
    EXPECT_TRUE(parser.ResLoad(23, kNulInside));
    EXPECT_TRUE(parser.FindByID(3).IsValid());
}

TEST_F(UTXMLParserTest, InitDropsTheDocument) {
    CUTXMLParser parser;
    parser.Init();
    ASSERT_TRUE(parser.ResLoad(23, kFirst));
    // A second Init discards the loaded tree, so ResLoad has to follow every Init.
    parser.Init();
    EXPECT_FALSE(parser.FindByID(1).IsValid());
}
