/*
 * Tests CLogger's format directives, its length limits, sink registration and level filtering, and
 * the process-wide logger reached through RIDIDO_LOG. Records from makeRecord go through
 * FormatLine, which expands the logger's format string, or through Log, which passes the formatted
 * line and the record's level to every enabled sink whose level mask includes that level. The
 * global tests destroy the singletons before and after each test, so GetLogger hands out a fresh
 * logger with no sinks.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <regex>
#include <string>
#include <vector>

#include "os/DebugOutput.h"
#include "os/Process.h"
#include "sdk/support/Log.h"
#include "sdk/support/Singleton.h"

namespace {

using sdk::CLogger;
using sdk::CLogRecord;

// Remembers what it was given.
class RecordingSink : public sdk::CLogSink {
public:
    // Stores each line as "level:text", so the tests can check both the numeric level a sink
    // received and the formatted line.
    void Write(int level, const char* line) override { lines.push_back(std::to_string(level) + ":" + line); }
    std::vector<std::string> lines;
};

// Fixed thread, line, errno, time and file give each directive a known value; the message goes
// through "%s" so its text is never read as a format.
CLogRecord makeRecord(int level, const char* message) {
    CLogRecord r;
    r.thread = 7;
    r.line = 42;
    r.error = ENOENT;
    r.time = 1700000000;
    r.SetFile("src/sdk/core/RididoInit.cpp");
    r.FormatMessage(level, "%s", message);
    return r;
}

// Expands a strftime pattern in local time, so the %D and %T expectations follow the test
// machine's time zone rather than a fixed string.
std::string localText(std::time_t t, const char* format) {
    std::tm tm{};
    localtime_r(&t, &tm);
    char text[64];
    std::strftime(text, sizeof text, format, &tm);
    return text;
}

// Besides the directives, the table pins down pass-through cases: the unknown %q, a doubled %%
// (kept as two characters), a trailing lone % and an empty format are all copied as they stand.
TEST(LoggerTest, EachDirectiveFormatsItsPartOfTheRecord) {
    const CLogRecord warning = makeRecord(sdk::kLogWarning, "hi");
    const std::string pid = std::to_string(os::processId());
    const struct {
        const char* format;
        std::string expected;
    } cases[] = {
        {"[%p:%t] | %M", "[" + pid + ":7] | hi"},
        {"%L %N", "42 src/sdk/core/RididoInit.cpp"},
        {"%P", "WARNING"},
        {"%m", std::strerror(ENOENT)},
        {"%D", localText(warning.time, "%b %e %Y")},
        {"%T", localText(warning.time, "%H:%M:%S")},
        {"100%q done", "100%q done"},
        {"%%", "%%"},
        {"ends in %", "ends in %"},
        {"", ""},
    };
    for (const auto& c : cases) {
        // Each case gets a fresh logger, so no format carries over from one case to the next.
        CLogger logger;
        logger.SetFormat(c.format);
        EXPECT_EQ(logger.FormatLine(warning), c.expected) << c.format;
    }
}

TEST(LoggerTest, LevelWithoutANamePrintsNothingForP) {
    CLogger logger;
    logger.SetFormat("<%P>");
    // 0x400 has no level name, so %P expands to nothing.
    EXPECT_EQ(logger.FormatLine(makeRecord(0x400, "x")), "<>");
}

// The first %M fills the line to its 8,191-character limit ("ab" plus 8,189 x's), so the second %M
// adds nothing.
TEST(LoggerTest, MessagesAndLinesAreCutAt8191Characters) {
    const std::string longText(9000, 'x');
    CLogRecord record;
    record.FormatMessage(sdk::kLogDebug, "%s", longText.c_str());
    EXPECT_EQ(std::strlen(record.message), 8191u);

    CLogger logger;
    logger.SetFormat("ab%M%M");
    const std::string line = logger.FormatLine(record);
    EXPECT_EQ(line.size(), 8191u);
    EXPECT_EQ(line.substr(0, 3), "abx");
}

// The default format is the one used for pid, thread and message; a null pointer leaves it
// unchanged, and anything longer than 255 characters is cut to 255.
TEST(LoggerTest, FormatKeeps255CharactersAndIgnoresNull) {
    CLogger logger;
    EXPECT_EQ(logger.Format(), "[%p:%t] | %M");
    logger.SetFormat(nullptr);
    EXPECT_EQ(logger.Format(), "[%p:%t] | %M");
    const std::string longFormat(300, 'f');
    logger.SetFormat(longFormat.c_str());
    EXPECT_EQ(logger.Format(), std::string(255, 'f'));
}

// The stored path is cut to 255 characters and stays NUL-terminated, so %N prints exactly those
// 255.
TEST(LoggerTest, ALongFilePathIsCutAndStaysTerminated) {
    const std::string longPath(400, 'p');
    CLogRecord record;
    record.SetFile(longPath.c_str());
    EXPECT_EQ(std::strlen(record.file), 255u);
    CLogger logger;
    logger.SetFormat("%N");
    EXPECT_EQ(logger.FormatLine(record), std::string(255, 'p'));
}

// The sink registered without a mask receives debug (2) and error (64) lines, but 0x400 reaches no
// sink, not even that one.
TEST(LoggerTest, SinksGetOnlyTheLevelsTheyWereRegisteredFor) {
    CLogger logger;
    logger.SetFormat("%M");
    RecordingSink errors, all, second;
    EXPECT_TRUE(logger.RegisterSink("errors", &errors, sdk::kLogError | sdk::kLogCritical));
    EXPECT_TRUE(logger.RegisterSink("all", &all));
    EXPECT_TRUE(logger.RegisterSink("second", &second, sdk::kLogError));

    logger.Log(makeRecord(sdk::kLogDebug, "d"));
    logger.Log(makeRecord(sdk::kLogError, "e"));
    logger.Log(makeRecord(0x400, "no level of ours"));
    EXPECT_EQ(errors.lines, (std::vector<std::string>{"64:e"}));
    EXPECT_EQ(all.lines, (std::vector<std::string>{"2:d", "64:e"}));
    EXPECT_EQ(second.lines, (std::vector<std::string>{"64:e"}));
}

// A duplicate name, a null sink and an empty mask are all refused without registering anything;
// unregistering succeeds once, and after that the sink receives nothing.
TEST(LoggerTest, RegistrationRefusesDuplicatesNullSinksAndNoLevels) {
    CLogger logger;
    logger.SetFormat("%M");
    RecordingSink first, duplicate;
    EXPECT_TRUE(logger.RegisterSink("RIDIDO_LOG", &first));
    EXPECT_FALSE(logger.RegisterSink("RIDIDO_LOG", &duplicate));
    EXPECT_FALSE(logger.RegisterSink("null", nullptr));
    EXPECT_FALSE(logger.RegisterSink("none", &duplicate, 0));
    logger.Log(makeRecord(sdk::kLogDebug, "m"));
    EXPECT_EQ(first.lines.size(), 1u);
    EXPECT_TRUE(duplicate.lines.empty());

    EXPECT_TRUE(logger.UnregisterSink("RIDIDO_LOG"));
    EXPECT_FALSE(logger.UnregisterSink("RIDIDO_LOG"));
    logger.Log(makeRecord(sdk::kLogDebug, "m"));
    EXPECT_EQ(first.lines.size(), 1u);
}

// Levels without any of the ten bits are no refusal: the name is taken, and the sink hears
// nothing.
TEST(LoggerTest, ASinkForNoneOfTheTenLevelsIsRegisteredAndHearsNothing) {
    CLogger logger;
    logger.SetFormat("%M");
    RecordingSink outside, other;
    EXPECT_TRUE(logger.RegisterSink("outside", &outside, 0x400));
    EXPECT_FALSE(logger.RegisterSink("outside", &other)) << "the name is taken";
    // Walks every single-bit level from kLogTrace up to 0x400 by doubling.
    for (int level = sdk::kLogTrace; level <= 0x400; level <<= 1)
        logger.Log(makeRecord(level, "m"));
    EXPECT_TRUE(outside.lines.empty());
    EXPECT_TRUE(logger.UnregisterSink("outside"));
}

TEST(LoggerTest, MaskAndDisabledSinksDropRecords) {
    CLogger logger;
    RecordingSink sink;
    ASSERT_TRUE(logger.RegisterSink("s", &sink));
    // The logger's mask filters records before any sink sees them; -1 below lets every level
    // through again.
    logger.SetLevelMask(sdk::kLogError);
    logger.Log(makeRecord(sdk::kLogDebug, "masked"));
    EXPECT_TRUE(sink.lines.empty());
    logger.SetLevelMask(-1);
    // Both 0 and 2 leave the sink disabled; only 1 turns it back on.
    for (int enabled : {0, 2}) {
        sink.SetEnabled(enabled);
        logger.Log(makeRecord(sdk::kLogDebug, "disabled"));
    }
    EXPECT_TRUE(sink.lines.empty());
    sink.SetEnabled(1);
    logger.Log(makeRecord(sdk::kLogDebug, "on"));
    EXPECT_EQ(sink.lines.size(), 1u);
}

// The process-wide logger as SDK init sets it up, through the call-site macro.
class GlobalLoggerTest : public ::testing::Test {
protected:
    // Destroying the singletons on both sides means each test builds its own global logger and
    // leaves none behind.
    void SetUp() override { sdk::DestroySingletons(); }
    void TearDown() override { sdk::DestroySingletons(); }
};

TEST_F(GlobalLoggerTest, TheCallSiteMacroWritesTheSdkLineToTheDebugOutput) {
    sdk::CDebugOutputSink sink;
    sdk::CLogger* logger = sdk::GetLogger();
    ASSERT_NE(logger, nullptr);
    // A second GetLogger call returns the same object.
    EXPECT_EQ(sdk::GetLogger(), logger);
    ASSERT_TRUE(logger->RegisterSink("RIDIDO_LOG", &sink, sdk::kLogAllLevels));
    logger->SetFormat("[RIDIDO] [%t][%T]: %M");

    os::DebugOutputCapture capture;
    // The debug-output sink writes the line followed by a newline, which the capture then reads
    // back.
    RIDIDO_LOG(sdk::kLogDebug, "SDK init, library version %s, process %d", "4.0.0.58", 99);
    const std::string expectedStart = "[RIDIDO] [" + std::to_string(os::threadId()) + "][";
    const std::string text = capture.text();
    ASSERT_EQ(text.back(), '\n');
    EXPECT_EQ(text.rfind(expectedStart, 0), 0u) << text;
    EXPECT_TRUE(std::regex_match(text, std::regex(R"(\[RIDIDO\] \[\d+\]\[\d\d:\d\d:\d\d\]: )"
                                                  R"(SDK init, library version 4\.0\.0\.58, process 99\n)")))
        << text;
}

TEST_F(GlobalLoggerTest, TheMacroRecordsLineFileAndErrnoAndLeavesErrnoAlone) {
    RecordingSink sink;
    ASSERT_TRUE(sdk::GetLogger()->RegisterSink("rec", &sink));
    sdk::GetLogger()->SetFormat("%L|%N|%m|%P");
    errno = EACCES;
    // The expected line is the one holding the macro call, just below.
    const int line = __LINE__ + 1;
    RIDIDO_LOG(sdk::kLogError, "failed");
    // errno set before the call is still EACCES afterwards, and %m expands it to its strerror
    // text.
    EXPECT_EQ(errno, EACCES);
    ASSERT_EQ(sink.lines.size(), 1u);
    EXPECT_EQ(sink.lines[0], "64:" + std::to_string(line) + "|" + __FILE__ + "|" + std::strerror(EACCES) + "|ERROR");
}

TEST_F(GlobalLoggerTest, WithoutASinkNothingIsWritten) {
    os::DebugOutputCapture capture;
    RIDIDO_LOG(sdk::kLogDebug, "nobody listens");
    // With no sink registered after the reset, nothing reaches the debug output.
    EXPECT_EQ(capture.text(), "");
}

}  // namespace
