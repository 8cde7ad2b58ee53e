#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "os/Process.h"
#include "sdk/core/FirmwareVersion.h"

namespace sdk {
namespace {

struct ParseCase {
    const char* text;
    double number;
    char suffix;
    const char* printed;
};

TEST(FirmwareVersion, ParsesFourCharactersAndASuffixAndPrintsThemBack) {
    const ParseCase cases[] = {
        {"2.51", 2.51, 0, "2.51"},
        {"4.3", 4.3, 0, "4.30"},
        {"4.30", 4.3, 0, "4.30"},
        {"3", 3.0, 0, "3.00"},
        {"3.00", 3.0, 0, "3.00"},
        {"1.11", 1.11, 0, "1.11"},
        {"2.51A", 2.51, 'A', "2.51A"},
        {"4.3 B", 4.3, 'B', "4.30B"},   // the fifth character, whatever the fourth
        {"2.519", 2.51, '9', "2.519"},  // only four characters make the number
        {"10.5", 10.5, 0, "10.5"},
        {"", 0.0, 0, "0.00"},
        {"abcd", 0.0, 0, "0.00"},
        {" 2.5", 2.5, 0, "2.50"},
        {"inf", 0.0, 0, "0.00"},  // not a version
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const FirmwareVersion v = FirmwareVersion::Parse(c.text);
        EXPECT_EQ(v.number, c.number);
        EXPECT_EQ(v.suffix, c.suffix);
        EXPECT_EQ(v.Text(), c.printed);
    }
}

TEST(FirmwareVersion, PrintsUpToSixSignificantDigits) {
    EXPECT_EQ((FirmwareVersion{2.123456789, 0}.Text()), "2.12346");
    EXPECT_EQ((FirmwareVersion{0.0, 'x'}.Text()), "0.00x");
}

TEST(FirmwareVersion, ComparesNumberFirstThenSuffix) {
    const auto v = [](const char* t) { return FirmwareVersion::Parse(t); };
    EXPECT_LT(v("2.50"), v("2.51"));
    EXPECT_LT(v("2.51"), v("2.51A"));
    EXPECT_LT(v("2.51Z"), v("2.52"));
    EXPECT_LT(v("2.51A"), v("2.51B"));
    EXPECT_EQ(v("4.3"), v("4.30"));
    EXPECT_NE(v("4.3"), v("4.30A"));
    EXPECT_GE(v("4.30"), v("4.3"));
    EXPECT_GT(v("3.0"), v("2.9Z"));
    EXPECT_LE(v("1.11"), v("1.11"));
}

// Switches the process's number format to German (decimal comma) for one test. When the system
// lacks that locale it is generated into a temporary folder; without the locale sources the test
// cannot show anything and is skipped.
class GermanNumbers : public ::testing::Test {
protected:
    void SetUp() override {
        previous_ = std::setlocale(LC_NUMERIC, nullptr);
        if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr) return;
        folder_ = std::filesystem::temp_directory_path() /
                  ("zd-locale-" + std::to_string(os::processId()));
        std::filesystem::create_directories(folder_);
        const std::string command = "localedef -i de_DE -f UTF-8 '" + folder_.string() +
                                    "/de_DE.UTF-8' >/dev/null 2>&1";
        if (std::system(command.c_str()) == 0) {
            setenv("LOCPATH", folder_.c_str(), 1);
            if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr) return;
        }
        GTEST_SKIP() << "no German locale and localedef could not make one (package locales)";
    }
    void TearDown() override {
        std::setlocale(LC_NUMERIC, previous_.c_str());
        if (!folder_.empty()) {
            unsetenv("LOCPATH");
            std::error_code ignored;
            std::filesystem::remove_all(folder_, ignored);
        }
    }

private:
    std::string previous_;
    std::filesystem::path folder_;
};

TEST_F(GermanNumbers, VersionsReadAndPrintWithADecimalPoint) {
    char printed[16];
    std::snprintf(printed, sizeof printed, "%.2f", 2.51);
    ASSERT_STREQ(printed, "2,51") << "the locale is not in effect; the test would show nothing";
    ASSERT_EQ(std::strtod("2.51", nullptr), 2.0);

    EXPECT_EQ(FirmwareVersion::Parse("2.51").number, 2.51);
    EXPECT_EQ(FirmwareVersion::Parse("2.51").Text(), "2.51");
    EXPECT_EQ(FirmwareVersion::Parse("4.3").Text(), "4.30");
    EXPECT_EQ(FirmwareVersion::Parse("3").Text(), "3.00");
}

}  // namespace
}  // namespace sdk
