// The main of every test program: time runs at 1/100 of real time, and the test lives in a
// private space of its own (cross-process names, config, cache and profile folders) that the
// programs it starts inherit, so that neither a running copy of the program nor another test
// run ever meets it.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "os/Clock.h"
#include "os/NamedMutex.h"
#include "os/PrivateSpace.h"
#include "os/Process.h"
#include "os/UserFolders.h"

int main(int argc, char** argv) {
    // Started by a test as a plain program: tell what space it finds itself in, and end.
    if (argc == 2 && std::string(argv[1]) == "--zd-show-space") {
        std::printf("%s\n%s\n%s\n", os::objectNamespace().c_str(), os::userConfigFolder().c_str(),
                    os::userCacheFolder().c_str());
        return 0;
    }
    ::testing::InitGoogleTest(&argc, argv);
    os::setTimeScale(0.01);
    const auto space = std::filesystem::temp_directory_path() /
                       ("zd-test-" + std::to_string(os::processId()));
    os::enterPrivateSpace(space);
    const int result = RUN_ALL_TESTS();
    std::error_code ignored;
    std::filesystem::remove_all(space, ignored);
    return result;
}
