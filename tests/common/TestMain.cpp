// The main of every test program: time runs at 1/100 of real time, cross-process names live in
// a namespace of this test process, and profile files go to a private temporary folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "os/Clock.h"
#include "os/NamedMutex.h"
#include "os/Process.h"
#include "os/Profile.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    os::setTimeScale(0.01);
    const std::string tag = "zd-test-" + std::to_string(os::processId());
    os::setObjectNamespace(tag);
    const auto profiles = std::filesystem::temp_directory_path() / tag;
    std::filesystem::create_directories(profiles);
    os::setProfileFolder(profiles);
    const int result = RUN_ALL_TESTS();
    std::error_code ignored;
    std::filesystem::remove_all(profiles, ignored);
    return result;
}
