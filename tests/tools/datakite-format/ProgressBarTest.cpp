// The progress bar adds up the engine's increments, fills itself on success and ends its line.
#include <gtest/gtest.h>

#include <sstream>

#include "ProgressBar.h"

namespace dkformat {
namespace {

TEST(ProgressBar, AddsIncrementsAndEndsTheLine) {
    std::ostringstream out;
    ProgressBar bar(out, 10);
    bar.OnProgress(41);
    bar.OnProgress(36);
    bar.OnProgress(20);
    EXPECT_EQ(bar.Percent(), 97);
    EXPECT_EQ(out.str(), "\r[####......]  41%\r[#######...]  77%\r[#########.]  97%");
    bar.OnSuccess();
    EXPECT_EQ(bar.Percent(), 100);
    EXPECT_TRUE(out.str().ends_with("\r[##########] 100%\n"));

    std::ostringstream failed;
    ProgressBar broken(failed, 10);
    broken.OnProgress(80);
    broken.OnProgress(80);  // never beyond the end
    EXPECT_EQ(broken.Percent(), 100);
    broken.OnError(17, "error while trying to write to disk");
    EXPECT_EQ(broken.ErrorText(), "error while trying to write to disk");
    EXPECT_TRUE(failed.str().ends_with("\n"));
}

}  // namespace
}  // namespace dkformat
