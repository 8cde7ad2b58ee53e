#pragma once
// A fixture that switches the process's number format to German (decimal comma) for one test,
// to show that a number is read and printed the same under any locale. When the system lacks
// the locale it is generated into a temporary folder; without the locale sources the test cannot
// show anything and is skipped.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace zdtest {

class GermanNumbers : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

private:
    std::string previous_;
    std::filesystem::path folder_;
};

}  // namespace zdtest
